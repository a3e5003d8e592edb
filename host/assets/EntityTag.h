#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovik::assets {

// The name of one version of a file's content, for HTTP validation: the web engine keeps what it
// fetched (and the code it compiled from it) and asks again with If-None-Match, so an unchanged
// interface is neither sent nor compiled twice, and a changed one never stays stale. FNV-1a over
// the bytes: the table is ours, so it only has to tell versions apart, not resist forgery.
inline std::string entityTagOf(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        tag[static_cast<std::size_t>(i)] = kHex[hash & 0xf];
    return tag;
}

}
