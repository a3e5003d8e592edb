#pragma once

#include <string>

namespace tovik {

// Bytes read as UTF-8 the way browsers decode text: a leading byte-order mark is dropped and every
// ill-formed sequence becomes U+FFFD, so what comes out is always valid UTF-8.
std::string decodeUtf8(const std::string& bytes);

}
