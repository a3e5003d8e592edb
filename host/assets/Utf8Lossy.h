#pragma once

#include <string>
#include <string_view>

namespace tovik::assets {

// Copies the bytes, replacing every ill-formed UTF-8 sequence with U+FFFD (one replacement per
// maximal ill-formed subpart, as browsers do).
std::string utf8Lossy(std::string_view bytes);

// Decodes %XX escapes; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

}
