#pragma once

#include "api/Records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// A conversation the sidebar lists: a friend's direct-message channel with that friend as the
// peer, or a group space's text channel with none.
struct Conversation {
    std::string channelId;
    std::optional<PublicUser> peer;
};

// The conversations in the sidebar's order: one per friend that has a direct-message channel,
// then the text channels of each group space. The search filter plays no part.
std::vector<Conversation> conversationOrder(const std::vector<PublicUser>& friends, const std::vector<Space>& spaces);

// The conversation one step (`direction` +1 or -1) from the open one, going round past either end,
// among those `eligible` accepts (all when empty); the open one itself is never the answer. From
// no open conversation (or one not listed), forward starts at the first and backward at the last.
std::optional<Conversation> conversationNear(const std::vector<Conversation>& order, const std::optional<std::string>& open,
    int direction, const std::function<bool(const Conversation&)>& eligible = {});

}
