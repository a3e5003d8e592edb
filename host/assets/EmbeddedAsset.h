#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tovik::assets {

// One file of the interface, compiled into the program brotli-compressed.
struct EmbeddedAsset {
    std::string_view path;          // absolute path in the interface, beginning with "/"
    const unsigned char* compressed;
    std::size_t compressedSize;
    std::size_t originalSize;
    std::string_view entityTag;     // names this content (see EntityTag.h); empty: never cached
};

using AssetTable = std::span<const EmbeddedAsset>;

// The table generated from the interface's build output at build time.
AssetTable embeddedAssets();

}
