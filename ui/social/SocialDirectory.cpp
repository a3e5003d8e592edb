/*
 * Finds names and channels for ids by scanning the lists it is handed, so the first match in list
 * order wins. The one-argument name lookup passes the current fields of both stores to the
 * four-argument one, which touches no store itself.
 */
#include "social/SocialDirectory.h"

#include "session/SessionStore.h"
#include "session/TextRules.h"
#include "social/SocialStore.h"

#include <algorithm>

namespace tovik {

std::string resolveDisplayName(const std::string& userId, const std::optional<User>& me,
    const std::vector<PublicUser>& friends, const std::vector<Space>& spaces)
{
    if (me && me->id == userId)
        return me->displayName;
    for (const PublicUser& user : friends) {
        if (user.id == userId)
            return user.displayName;
    }
    for (const Space& space : spaces) {
        for (const PublicUser& member : space.members) {
            if (member.id == userId)
                return member.displayName;
        }
    }
    return "Участник";
}

std::string resolveDisplayName(const std::string& userId)
{
    const SocialStore& social = socialStore();
    return resolveDisplayName(userId, sessionStore().user.get(), social.friends.get(), social.spaces.get());
}

std::optional<std::string> directMessageChannel(const std::string& friendId, const std::vector<Space>& spaces)
{
    for (const Space& space : spaces) {
        if (!space.isDm)
            continue;
        bool member = std::any_of(space.members.begin(), space.members.end(), [&](const PublicUser& m) { return m.id == friendId; });
        if (!member)
            continue;
        for (const Channel& channel : space.channels) {
            if (channel.type == ChannelType::Text)
                return channel.id;
        }
        // The first direct-message space with this friend settles the answer: if it holds no text
        // channel, later spaces are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

bool friendMatches(const PublicUser& user, const std::string& search)
{
    // Only the display name is lowered to meet the needle, so "AN" becomes "an" and finds "Anna";
    // the user name is compared as stored.
    const std::string needle = lowerText(search);
    return lowerText(user.displayName).find(needle) != std::string::npos || user.username.find(needle) != std::string::npos;
}

}
