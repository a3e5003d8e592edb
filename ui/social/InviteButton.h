#pragma once

#include "dom/Node.h"
#include "social/SocialStore.h"

#include <cstdint>
#include <string>

namespace tovik {

// How long the check mark shows after the code was copied.
inline constexpr std::int64_t inviteCopiedMs = 2000;

// What a press puts on the clipboard: the bare code, for typing into the join dialog, and below it
// the link tovik://invite/CODE, which opens that dialog in the desktop program with the code in it.
std::string inviteClipboardText(const std::string& code);

// The compact button in a group space's header. The first press makes an invite code and shows it
// as the label; every later press copies that same code with its link to the clipboard and shows
// a check mark for two seconds. The code stays for as long as the button does. Build inside a view.
dom::Node inviteButton(SocialStore& social, const std::string& spaceId);

}
