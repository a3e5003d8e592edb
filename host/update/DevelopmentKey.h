#pragma once

#include <string_view>

namespace tovik::update {

// Whether a public key (base64 of its file, as the program is built with it) is the development
// key of the tests, whose secret half lies in the repository: anyone can sign with it. Compared by
// key id and key, whatever the comment line says.
bool isDevelopmentKey(std::string_view publicKeyBase64);

}
