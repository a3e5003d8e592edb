#pragma once

#include "api/Records.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// Lookups over the social graph that the sidebar and the conversations share.
namespace tovik {

// The name shown for a user id: the signed-in user's own display name, else a friend's, else that
// of the first member with the id walking the spaces and their members in order, else "Участник".
std::string resolveDisplayName(const std::string& userId, const std::optional<User>& me,
    const std::vector<PublicUser>& friends, const std::vector<Space>& spaces);
// The same over the process's session and social stores, read as tracked fields.
std::string resolveDisplayName(const std::string& userId);

// A friend's direct-message channel: the first TEXT channel of the first direct-message space
// whose members include the friend; none when either is missing.
std::optional<std::string> directMessageChannel(const std::string& friendId, const std::vector<Space>& spaces);

// The friends search: the display name in lower case, or the user name, contains the search text
// in lower case. Not trimmed; an empty text passes everyone.
bool friendMatches(const PublicUser& user, const std::string& search);

// Tile colours of a space's channels by position, repeating every four (colour names as the
// stylesheet knows them; the same in both themes).
inline constexpr std::array<const char*, 4> channelTileColours { "indigo-500", "fuchsia-500", "amber-400", "orange-500" };
inline const char* channelTileColour(std::size_t index)
{
    return channelTileColours[index % channelTileColours.size()];
}

}
