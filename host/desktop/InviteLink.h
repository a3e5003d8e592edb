#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik::desktop {

// The program's link scheme: an invite is tovik://invite/CODE.
inline constexpr std::string_view kLinkScheme = "tovik";

// The code of an invite link, or nothing when the text is no such link. Only the code is taken
// from it: the scheme and the word "invite" are compared without regard to case, one slash may
// follow the code, and a query or fragment is dropped unread. The code itself is 1 to 64 ASCII
// letters, digits, "-" or "_" (the service's codes are eight letters and digits); anything else in
// its place (an escape, a second path segment, a user name or port before "invite") makes the
// whole text no invite link.
std::optional<std::string> inviteCodeFromLink(std::string_view text);

}
