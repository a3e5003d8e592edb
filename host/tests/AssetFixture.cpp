/*
 * Compresses the given files with brotli and builds a table whose entries refer to the path,
 * packed bytes and tag kept in storage_.
 */
#include "AssetFixture.h"

#include "assets/EntityTag.h"

#include <brotli/encode.h>

#include <stdexcept>

namespace tovik::fixtures {

AssetFixture::AssetFixture(const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [path, bytes] : files) {
        std::string packed(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
        // Goes in as the room available and comes back as the bytes written, to which the buffer
        // is then cut.
        std::size_t size = packed.size();
        if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                reinterpret_cast<const uint8_t*>(bytes.data()), &size, reinterpret_cast<uint8_t*>(packed.data())))
            throw std::runtime_error("compression failed");
        packed.resize(size);
        // Appending to a deque leaves references to its elements valid; a growing vector would
        // move the strings and leave earlier entries dangling.
        const auto& keptPath = storage_.emplace_back(path);
        const auto& keptBytes = storage_.emplace_back(std::move(packed));
        const auto& keptTag = storage_.emplace_back(assets::entityTagOf(bytes));
        entries_.push_back({keptPath, reinterpret_cast<const unsigned char*>(keptBytes.data()), keptBytes.size(), bytes.size(), keptTag});
    }
}

}
