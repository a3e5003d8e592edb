#pragma once

#include "api/Records.h"

#include <map>
#include <string>
#include <vector>

namespace tovik {

// What is unread among the conversations the sidebar opens: the direct-message conversations of
// friends and the text channels of group spaces.
struct UnreadSummary {
    int conversations { 0 };       // conversations with unread messages
    bool directMessages { false }; // a direct-message conversation among them

    bool operator==(const UnreadSummary&) const = default;
};

// `counts`: channel id → unread messages (the unread store's).
UnreadSummary summarizeUnread(const std::map<std::string, int>& counts, const std::vector<Space>& spaces,
    const std::vector<PublicUser>& friends);

// A count as its pill shows it: the number, "99+" beyond 99.
std::string unreadCountText(int count);

}
