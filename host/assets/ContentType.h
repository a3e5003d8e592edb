#pragma once

#include <string_view>

namespace tovik::assets {

// PNG by its signature first, then by the text after the path's last ".". "wasm" is served as
// "application/wasm" because streaming compilation refuses anything else. Unknown kinds are
// "application/octet-stream".
std::string_view contentTypeFor(std::string_view path, std::string_view bytes);

}
