#include "assets/BrotliDecode.h"

#include <brotli/decode.h>

namespace tovik::assets {

std::optional<std::string> brotliDecode(const unsigned char* data, std::size_t size, std::size_t originalSize)
{
    std::string out(originalSize, '\0');
    std::size_t decodedSize = out.size();
    // One extra byte of room would hide a table whose recorded size is too small; exact size and
    // a success result together prove the entry is whole.
    const auto result = BrotliDecoderDecompress(size, data, &decodedSize, reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != originalSize)
        return std::nullopt;
    return out;
}

}
