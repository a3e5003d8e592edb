#pragma once

#include "api/Records.h"
#include "dom/Node.h"
#include "search/SearchResult.h"
#include "session/SessionStore.h"
#include "social/SocialStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// What the sidebar learns from the voice session and hands to it. Each part may be left empty:
// voice rows then do nothing when pressed, show no occupants, and no panel is drawn.
struct SidebarVoice {
    // A press on a voice channel row: (channel id, channel name). It does not change the open
    // conversation.
    std::function<void(const std::string& channelId, const std::string& channelName)> join;
    // The user ids in a voice channel, in the service's order (read as tracked fields).
    std::function<std::vector<std::string>(const std::string& channelId)> occupants;
    // The voice channel the user sits in, or none (read as tracked fields).
    std::function<std::optional<std::string>()> currentChannel;
    // The voice panel drawn at the sidebar's foot.
    std::function<dom::Node()> panel;
};

struct SidebarProps {
    // The channel of the open conversation, or none (read as tracked fields).
    std::function<std::optional<std::string>()> openChannelId;
    // A conversation was chosen: a friend's direct-message channel with that friend as the peer,
    // or a group space's text channel with none.
    std::function<void(const std::string& channelId, const std::optional<PublicUser>& peer)> select;
    // How many messages of a conversation's channel the user has not read (read as tracked
    // fields). Left empty, nothing shows as unread.
    std::function<int(const std::string& channelId)> unread;
    // A message found by the search across everything was chosen: its conversation opens at it.
    std::function<void(const SearchResult& result)> openMessage;
    SidebarVoice voice;
};

// How long a space just joined by invite says so under its header.
inline constexpr std::int64_t joinedNoticeMs = 4000;

// The second column of the main window: friends search with the magnifier of the search across
// everything beside it (Ctrl+K opens that too), the add-friend form, incoming requests,
// one row per friend and one block per group space with its channels. A conversation with unread
// messages shows its name in strong text and their number in a pill ("99+" beyond 99). Build
// inside a view.
dom::Node sidebar(SocialStore& social, SessionStore& session, SidebarProps props);

}
