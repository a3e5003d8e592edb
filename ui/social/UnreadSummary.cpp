/*
 * Counts the conversations that have something unread, not their messages, from the unread counts
 * and the social lists, and words a count for its pill.
 */
#include "social/UnreadSummary.h"

#include "social/SocialDirectory.h"

namespace tovik {

UnreadSummary summarizeUnread(const std::map<std::string, int>& counts, const std::vector<Space>& spaces,
    const std::vector<PublicUser>& friends)
{
    UnreadSummary summary;
    if (counts.empty())
        return summary;
    // Being in the map is what makes a channel unread; the number stored there is not looked at.
    auto unread = [&counts](const std::string& channelId) { return counts.count(channelId) > 0; };
    for (const PublicUser& user : friends) {
        auto channel = directMessageChannel(user.id, spaces);
        if (channel && unread(*channel)) {
            ++summary.conversations;
            summary.directMessages = true;
        }
    }
    for (const Space& space : spaces) {
        // Direct messages were counted through the friends above; counting their spaces here would
        // count them twice.
        if (space.isDm)
            continue;
        for (const Channel& channel : space.channels) {
            if (channel.type == ChannelType::Text && unread(channel.id))
                ++summary.conversations;
        }
    }
    return summary;
}

std::string unreadCountText(int count)
{
    // 99 gives "99", 100 gives "99+".
    return count > 99 ? "99+" : std::to_string(count);
}

}
