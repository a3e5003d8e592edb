/*
 * Writes the peer, name and channel of a selection inside one batch, so they change as one step.
 */
#include "shell/ConversationSelection.h"

namespace tovik {

void selectConversation(ShellState& state, const std::string& channelId, const std::optional<PublicUser>& peer)
{
    batch([&] {
        state.peer.set(peer);
        state.channelName.set(peer ? peer->displayName : std::string("канал"));
        state.openChannelId.set(channelId);
    });
}

}
