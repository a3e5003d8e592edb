#include "shell/MainLayout.h"

#include "dom/Builder.h"
#include "shell/AvatarBadge.h"
#include "shell/RailIcons.h"
#include "voice/CallStore.h"
#include "voice/DeclineNotice.h"
#include "voice/IncomingCallCard.h"
#include "voice/VoicePanel.h"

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

}

Node mainLayout(SessionStore& session, PreferencesStore& preferences, ShellState& state)
{
    // The sidebar and the conversation view take their places here as they are built.
    return el("div")
        .cls("main-layout")
        .child(rail(session, preferences, state))
        .child(el("div").cls("main-sidebar").child(voicePanel(voiceSession())))
        .child(el("div").cls("main-conversation"))
        // Layers above the layout, lowest first: the call card (above the settings dialog), then
        // the decline notice (above the update banner, below the space dialogs).
        .child(incomingCallCard(callStore()))
        .child(declineNotice(callStore()));
}

}
