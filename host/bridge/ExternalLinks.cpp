#include "bridge/ExternalLinks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tovik::bridge {

bool opensExternally(std::string_view address)
{
    // Control characters and spaces have no place in an address handed to another program.
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return false;
    std::string lower(address.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    constexpr std::array<std::string_view, 4> kPrefixes{"http://", "https://", "mailto:", "tel:"};
    return std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view p) { return lower.starts_with(p); });
}

}
