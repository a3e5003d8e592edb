#include "bridge/ExternalLinks.h"

#include "assets/Utf8Lossy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tovik::bridge {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The header fields of a mailto address ("?name=value&..."), each named by its percent-decoded
// name, must all be ones that only fill in a message. A mailto address has no fragment (RFC 6068),
// and mail programs that read on past a "#" take "#&attach=..." as one more field: one is refused.
bool onlyMessageFields(std::string_view mailto)
{
    if (mailto.find('#') != std::string_view::npos)
        return false;
    const auto query = mailto.find('?');
    if (query == std::string_view::npos)
        return true;
    auto fields = mailto.substr(query + 1);
    constexpr std::array<std::string_view, 4> kAllowed{"to", "cc", "subject", "body"};
    while (!fields.empty()) {
        const auto amp = fields.find('&');
        const auto field = fields.substr(0, amp);
        fields = amp == std::string_view::npos ? std::string_view{} : fields.substr(amp + 1);
        if (field.empty())
            continue;
        const auto name = lower(assets::percentDecode(field.substr(0, field.find('='))));
        if (std::find(kAllowed.begin(), kAllowed.end(), name) == kAllowed.end())
            return false;
    }
    return true;
}

}

bool opensExternally(std::string_view address)
{
    // Spaces, control characters and raw non-ASCII have no place in an address handed to another
    // program.
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c >= 0x7f; }))
        return false;
    const auto scheme = lower(address.substr(0, 8));
    if (scheme.starts_with("mailto:"))
        return onlyMessageFields(address);
    constexpr std::array<std::string_view, 3> kPrefixes{"http://", "https://", "tel:"};
    return std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view p) { return scheme.starts_with(p); });
}

}
