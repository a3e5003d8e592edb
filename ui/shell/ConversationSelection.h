#pragma once

#include "api/Records.h"
#include "search/SearchResult.h"
#include "shell/ShellState.h"

#include <optional>
#include <string>

namespace tovik {

// The sidebar's selection: a friend's direct-message channel with that friend as the peer, or a
// group space's channel with none. Sets the peer and the header name ("канал" without a peer)
// and opens the channel in the channel store.
void selectConversation(ShellState& state, const std::string& channelId, const std::optional<PublicUser>& peer);

// A message found by a search: its conversation opens (a friend's with that friend as the peer)
// at the page around that message.
void selectFoundMessage(ShellState& state, const SearchResult& result);

// A space the user has just come into: its first text channel opens as a group channel would from
// the sidebar; a space without one opens nothing.
void selectSpace(ShellState& state, const Space& space);

}
