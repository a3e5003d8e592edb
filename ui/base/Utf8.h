#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovik {

// Appends one code point (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// The code point at byte `i` of `text`, advancing `i` past it; an ill-formed byte reads as U+FFFD
// and is skipped alone. `i` must be below text.size().
char32_t nextCodePoint(const std::string& text, std::size_t& i);

// Bytes read as UTF-8 the way browsers decode text: a leading byte-order mark is dropped and every
// ill-formed sequence becomes U+FFFD, so what comes out is always valid UTF-8. Well-formed bytes
// without a mark, the usual case, are handed back as they came, without a copy.
std::string decodeUtf8(std::string bytes);

// Whether `bytes` are well-formed UTF-8 throughout.
bool isWellFormedUtf8(std::string_view bytes);

}
