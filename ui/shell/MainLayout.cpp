#include "shell/MainLayout.h"

#include "chat/ConversationView.h"
#include "dom/Builder.h"
#include "shell/AvatarBadge.h"
#include "shell/ConversationSelection.h"
#include "shell/RailIcons.h"
#include "shell/settings/SettingsDialog.h"
#include "social/Sidebar.h"
#include "social/SocialStore.h"
#include "social/SpaceDialog.h"
#include "update/UpdateStore.h"

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

El railButton(const std::string& title, Node icon, bool selected = false)
{
    return el("button")
        .cls(selected ? "rail-button is-selected" : "rail-button")
        .attr("type", "button")
        .attr("title", title)
        .attr("aria-label", title)
        .child(icon);
}

// The signed-in user's badge, always shown as online.
Node profileButton(SessionStore& session, PreferencesStore& preferences)
{
    return el("button")
        .cls("rail-profile")
        .attr("type", "button")
        .attr("title", "Профиль")
        .attr("aria-label", "Профиль")
        .onClick([&preferences] { preferences.setProfileOpen(true); })
        .choose([&session] { return session.user.get(); }, [](const std::optional<User>& user) -> Node {
            if (!user)
                return {};
            return avatarBadge({ user->id, user->displayName, Presence::Online }, 32, true);
        });
}

// What the conversation view shows beside the channel store's own fields.
ConversationInputs conversationInputs(ShellState& state)
{
    ConversationInputs inputs;
    inputs.peer = [&state] { return state.peer.get(); };
    inputs.channelName = [&state] { return state.channelName.get(); };
    inputs.presenceOf = [](const std::string& userId) {
        const auto& presence = socialStore().presence.get();
        auto found = presence.find(userId);
        return found == presence.end() ? std::string("OFFLINE") : found->second;
    };
    return inputs;
}

Node rail(SessionStore& session, PreferencesStore& preferences, ShellState& state)
{
    return el("nav")
        .cls("rail")
        .child(railButton("Друзья", friendsIcon(), true))
        .child(railButton("Каналы", channelsIcon()))
        .child(railButton("Создать пространство", createSpaceIcon()).onClick([&state] {
            state.dialogMode.set(SpaceDialogMode::CreateSpace);
        }))
        .child(railButton("Войти по приглашению", joinByInviteIcon()).onClick([&state] {
            state.dialogMode.set(SpaceDialogMode::JoinSpace);
        }))
        .child(el("div").cls("rail-spacer"))
        .child(profileButton(session, preferences));
}

Node navigationSidebar(SessionStore& session, ShellState& state)
{
    SidebarProps props;
    props.openChannelId = [] { return channelStore().channelId.get(); };
    props.select = [&state](const std::string& channelId, const std::optional<PublicUser>& peer) {
        selectConversation(state, channelId, peer);
    };
    return sidebar(socialStore(), session, std::move(props));
}

// The space dialog the rail opened, above every other layer.
Node spaceDialogLayer(ShellState& state)
{
    return el("div").cls("layer-space-dialog").choose([&state] { return state.dialogMode.get(); }, [&state](SpaceDialogMode mode) -> Node {
        if (mode == SpaceDialogMode::None)
            return {};
        const SpaceDialogKind kind = mode == SpaceDialogMode::CreateSpace ? SpaceDialogKind::CreateSpace : SpaceDialogKind::JoinSpace;
        return spaceDialog(socialStore(), kind, {}, [&state] { state.dialogMode.set(SpaceDialogMode::None); });
    });
}

}

Node mainLayout(SessionStore& session, PreferencesStore& preferences, ShellState& state)
{
    // The conversation view takes its place here as it is built; the layers lie above all of it,
    // lowest first.
    return el("div")
        .cls("main-layout")
        .child(rail(session, preferences, state))
        .child(navigationSidebar(session, state))
        .child(el("div").cls("main-conversation").child(conversationView(channelStore(), session, conversationInputs(state))))
        .show([&preferences] { return preferences.profileOpen.get(); },
            [&session, &preferences] { return settingsDialog(session, preferences, updateStore()); })
        .child(spaceDialogLayer(state));
}

}
