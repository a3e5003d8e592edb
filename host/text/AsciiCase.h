#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tovik::text {

// Whether two texts are the same but for the case of ASCII letters, as protocol names (HTTP header
// names, tokens) are compared.
inline bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}
