#include "shell/ConversationSelection.h"

#include "chat/ChannelStore.h"
#include "social/SocialStore.h"

namespace tovik {

namespace {

void showConversation(ShellState& state, const std::optional<PublicUser>& peer)
{
    batch([&] {
        state.peer.set(peer);
        state.channelName.set(peer ? peer->displayName : std::string("канал"));
    });
}

// The friend a direct-message space is with: its member who is a friend.
std::optional<PublicUser> friendOf(const std::string& spaceId)
{
    const SocialStore& social = socialStore();
    for (const Space& space : social.spaces.peek()) {
        if (space.id != spaceId)
            continue;
        for (const PublicUser& member : space.members) {
            for (const PublicUser& user : social.friends.peek()) {
                if (user.id == member.id)
                    return user;
            }
        }
    }
    return std::nullopt;
}

}

void selectConversation(ShellState& state, const std::string& channelId, const std::optional<PublicUser>& peer)
{
    showConversation(state, peer);
    channelStore().openChannel(channelId);
}

void selectFoundMessage(ShellState& state, const SearchResult& result)
{
    showConversation(state, result.space.isDm ? friendOf(result.space.id) : std::nullopt);
    channelStore().openChannelAt(result.message.channelId, result.message.id);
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
