/*
 * Picks the code out of an invite link by checking the fixed front, cutting the tail and then
 * testing what is left.
 */
#include "desktop/InviteLink.h"

#include "text/AsciiCase.h"

namespace tovik::desktop {

namespace {

constexpr std::size_t kMaxCodeLength = 64;

bool isCodeCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}

std::optional<std::string> inviteCodeFromLink(std::string_view text)
{
    constexpr std::string_view kInvite = "://invite/";
    // The size test must come first, as substr throws when its start lies past the end.
    if (text.size() < kLinkScheme.size() + kInvite.size()
        || !text::equalsIgnoringCase(text.substr(0, kLinkScheme.size()), kLinkScheme)
        || !text::equalsIgnoringCase(text.substr(kLinkScheme.size(), kInvite.size()), kInvite))
        return std::nullopt;
    std::string_view code = text.substr(kLinkScheme.size() + kInvite.size());
    code = code.substr(0, code.find_first_of("?#"));
    if (!code.empty() && code.back() == '/')
        code.remove_suffix(1);
    if (code.empty() || code.size() > kMaxCodeLength)
        return std::nullopt;
    for (const char c : code) {
        if (!isCodeCharacter(c))
            return std::nullopt;
    }
    return std::string(code);
}

}
