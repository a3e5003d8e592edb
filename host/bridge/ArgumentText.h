#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace tovik::bridge {

// Limits on a call's arguments. The program's own calls stay far below them (the largest is a
// refresh token of at most 2,560 bytes); anything past them is refused before it is read.
inline constexpr std::size_t kMaxArgumentsBytes = 64 * 1024;
inline constexpr int kMaxArgumentsDepth = 16;

// The page's text as UTF-8 bytes, every code unit kept: an unpaired surrogate is written as its
// own three-byte form, which is not UTF-8, so readArguments refuses it instead of a lossy
// conversion turning "A\uD800B" into "A?B". The result has its final size reserved up front, so
// no partial copy of it is left behind in freed memory.
std::string callTextFromUtf16(const char16_t* units, std::size_t count);

// Reads the arguments object (RFC 8259, strict UTF-8, no lone surrogate escapes) into a JSON
// value, or answers the refusal text. The library's parser is not used: its lexer keeps copies
// of every string it reads in buffers that are freed without being overwritten, and the
// arguments may hold the refresh token. This reader decodes strings into one scratch buffer that
// it wipes, and puts each into the value at its final size. The text is refused when it is
// larger than kMaxArgumentsBytes or nests deeper than kMaxArgumentsDepth.
std::variant<nlohmann::json, std::string> readArguments(std::string_view text);

// The JSON string literal of the text (quotes included; non-ASCII written as itself), built in
// one buffer reserved for the worst case, for answers that carry a secret.
std::string jsonStringLiteral(std::string_view utf8);

}
