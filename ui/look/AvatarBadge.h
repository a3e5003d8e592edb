#pragma once

#include "api/Records.h"
#include "dom/Node.h"

#include <optional>
#include <string>

namespace tovik {

// Who a badge stands for; callers build it from any user record plus a presence.
struct BadgeUser {
    std::string id;
    std::string displayName;
    std::optional<Presence> presence; // none: the dot is drawn as an empty ring
};

// The round initial-letter picture of a user: a circle coloured by the last character of the id,
// the first character of the display name in white at size × 0.4, and with `showStatus` a presence
// dot of diameter max(8, round(size × 0.3)) in the bottom right corner. Pictures are not shown.
dom::Node avatarBadge(const BadgeUser& user, int size = 36, bool showStatus = true);

}
