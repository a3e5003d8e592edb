#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovik::text {

// Appends the UTF-8 form of a code point (a surrogate keeps its three-byte form).
void appendUtf8(std::string& out, char32_t codePoint);

// The length of the well-formed UTF-8 sequence that starts at byte i of s, or, for an ill-formed
// one, the length of its maximal ill-formed subpart as a negative number.
int utf8SequenceLength(std::string_view s, std::size_t i);

}
