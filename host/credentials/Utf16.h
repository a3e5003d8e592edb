#pragma once

#include "credentials/SecretBytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovik::credentials {

// Strict conversions: ill-formed UTF-8 or an unpaired surrogate is an error (nothing), never
// silently replaced, so a token is stored and read back exactly or not at all.
bool utf8ToUtf16(std::string_view utf8, SecretUtf16& out);
bool utf16ToUtf8(const char16_t* units, std::size_t count, std::string& out);

// For the fixed names of the entry.
std::u16string toUtf16(std::string_view utf8);

// UTF-16 code units as little-endian bytes without terminator, and back (an odd length is an error).
SecretBytes littleEndianBytes(const SecretUtf16& units);
bool fromLittleEndianBytes(const SecretBytes& bytes, SecretUtf16& out);

}
