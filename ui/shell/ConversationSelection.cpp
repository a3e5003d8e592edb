#include "shell/ConversationSelection.h"

#include "chat/ChannelStore.h"

namespace tovik {

void selectConversation(ShellState& state, const std::string& channelId, const std::optional<PublicUser>& peer)
{
    batch([&] {
        state.peer.set(peer);
        state.channelName.set(peer ? peer->displayName : std::string("канал"));
    });
    channelStore().openChannel(channelId);
}

void selectSpace(ShellState& state, const Space& space)
{
    for (const Channel& channel : space.channels) {
        if (channel.type == ChannelType::Text) {
            selectConversation(state, channel.id, std::nullopt);
            return;
        }
    }
}

}
