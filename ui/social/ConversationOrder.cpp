/*
 * Puts the sidebar's conversations into one list and finds the neighbour of the open one in it.
 * Both functions work from their arguments alone and keep nothing between calls.
 */
#include "social/ConversationOrder.h"

#include "social/SocialDirectory.h"

namespace tovik {

std::vector<Conversation> conversationOrder(const std::vector<PublicUser>& friends, const std::vector<Space>& spaces)
{
    std::vector<Conversation> order;
    for (const PublicUser& user : friends) {
        if (auto channel = directMessageChannel(user.id, spaces))
            order.push_back({ *channel, user });
    }
    for (const Space& space : spaces) {
        if (space.isDm)
            continue;
        for (const Channel& channel : space.channels) {
            if (channel.type == ChannelType::Text)
                order.push_back({ channel.id, std::nullopt });
        }
    }
    return order;
}

std::optional<Conversation> conversationNear(const std::vector<Conversation>& order, const std::optional<std::string>& open,
    int direction, const std::function<bool(const Conversation&)>& eligible)
{
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    if (count == 0)
        return std::nullopt;
    // One place outside the list, so the first step gives 0 going forward and count - 1 going
    // backward.
    std::ptrdiff_t start = direction > 0 ? -1 : count;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (open && order[i].channelId == *open)
            start = i;
    }
    const std::ptrdiff_t step = direction > 0 ? 1 : -1;
    for (std::ptrdiff_t k = 1; k <= count; ++k) {
        // C++ keeps the sign in a remainder, hence the added count: with three items, one step
        // back from 0 gives -1 % 3 = -1, then 2.
        const std::ptrdiff_t i = ((start + step * k) % count + count) % count;
        const Conversation& candidate = order[i];
        if (open && candidate.channelId == *open)
            continue;
        if (!eligible || eligible(candidate))
            return candidate;
    }
    return std::nullopt;
}

}
