#pragma once

#include <optional>
#include <string>

namespace tovik::assets {

// Decompresses one stored asset whose decompressed size is known; nothing on corrupt input.
std::optional<std::string> brotliDecode(const unsigned char* data, std::size_t size, std::size_t originalSize);

}
