// What a local client sends the loopback asset server: the bytes received so far are framed into
// request heads under the head limit, each head parsed, its Host checked and its target resolved
// against a small table, the way the server handles them.
#include "assets/AssetCache.h"
#include "assets/AssetServing.h"
#include "assets/HttpExchange.h"

#include <brotli/encode.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using namespace tovik::assets;

namespace {

AssetTable table()
{
    static std::deque<std::string> stored;
    static std::vector<EmbeddedAsset> entries;
    if (entries.empty()) {
        const std::pair<const char*, std::string> files[] = {{"/index.html", "<!doctype html>"},
            {"/assets/tovik.js", "js"}, {"/logo.png", std::string("\x89PNG\r\n\x1a\n", 8)}, {"/docs/index.html", "d"},
            {"/привет.css", "c"}};
        for (const auto& [path, bytes] : files) {
            std::string compressed(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
            std::size_t size = compressed.size();
            BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                reinterpret_cast<const uint8_t*>(bytes.data()), &size, reinterpret_cast<uint8_t*>(compressed.data()));
            compressed.resize(size);
            stored.push_back(path);
            const auto& key = stored.back();
            stored.push_back(compressed);
            const auto& data = stored.back();
            entries.push_back({key, reinterpret_cast<const unsigned char*>(data.data()), data.size(), bytes.size()});
        }
    }
    return entries;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static AssetCache cache(table());
    std::string_view received(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t kLimit = 1024;
    for (;;) {
        const auto framing = frameRequestHead(received, kLimit);
        if (framing.status != HeadFraming::Complete)
            break;
        if (framing.length > kLimit || framing.length > received.size())
            __builtin_trap();
        const auto head = parseRequestHead(received.substr(0, framing.length));
        received.remove_prefix(framing.length);
        if (!head)
            continue;
        (void)isAppHost(head->host, "tovik.localhost");
        const auto path = requestedAssetPath(head->target);
        if (!findAsset(table(), path))
            __builtin_trap();  // the document is always there to fall back on
        const auto answer = cache.serve(head->target);
        (void)assetResponseBytes(*answer, "http://tovik.localhost", head->method == "GET", head->keepAlive);
    }
    return 0;
}
