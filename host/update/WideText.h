#pragma once

#include <string>

namespace tovik::update {

// UTF-8 and the UTF-16 of the Windows wide-character calls, for paths and arguments the program
// itself holds; an ill-formed sequence becomes U+FFFD rather than stopping an installer start.
std::wstring wide(const std::string& text);
std::string narrow(const std::wstring& text);

}
