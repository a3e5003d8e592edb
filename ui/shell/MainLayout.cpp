#include "shell/MainLayout.h"

#include "chat/ConversationView.h"
#include "dom/Builder.h"
#include "realtime/LinkSlot.h"
#include "look/AvatarBadge.h"
#include "look/Landmarks.h"
#include "shell/ConnectionBanner.h"
#include "shell/LinkHealth.h"
#include "shell/ConversationSelection.h"
#include "shell/RailIcons.h"
#include "shell/ShortcutKeys.h"
#include "shell/ShortcutSheet.h"
#include "shell/settings/SettingsDialog.h"
#include "keyboard/ArrowNavigation.h"
#include "social/ConversationOrder.h"
#include "social/Sidebar.h"
#include "social/SocialStore.h"
#include "social/SpaceDialog.h"
#include "social/UnreadSummary.h"
#include "unread/UnreadStore.h"
#include "voice/CallStore.h"
#include "voice/DeclineNotice.h"
#include "voice/IncomingCallCard.h"
#include "voice/VoicePanel.h"
#include "update/UpdateStore.h"

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

El railButton(const std::string& title, Node icon, bool selected = false)
{
    return el("button")
        .cls(selected ? "rail-button rail-item is-selected" : "rail-button rail-item")
        .attr("type", "button")
        .attr("title", title)
        .attr("aria-label", title)
        .child(icon);
}

// The signed-in user's badge: online while the link to the service is healthy, an empty ring
// (not known to anyone) while it is away.
Node profileButton(SessionStore& session, PreferencesStore& preferences)
{
    return el("button")
        .cls("rail-profile rail-item")
        .attr("type", "button")
        .attr("title", "Профиль")
        .attr("aria-label", "Профиль")
        .onClick([&preferences] { preferences.setProfileOpen(true); })
        .choose([&session] { return std::make_pair(session.user.get(), linkHealth() == LinkHealth::Healthy); },
            [](const std::pair<std::optional<User>, bool>& shown) -> Node {
                const auto& [user, online] = shown;
                if (!user)
                    return {};
                std::optional<Presence> presence;
                if (online)
                    presence = Presence::Online;
                return avatarBadge({ user->id, user->displayName, presence }, 32, true);
            });
}

// The open channel's space: the first space listing the channel.
const Space* openSpace(const std::vector<Space>& spaces, const std::optional<std::string>& channelId)
{
    // The result points into `spaces`, so it must not be kept past a change of that list; null
    // means no channel is open or no space lists it.
    if (!channelId)
        return nullptr;
    for (const Space& space : spaces)
        for (const Channel& channel : space.channels)
            if (channel.id == *channelId)
                return &space;
    return nullptr;
}

// The open space's first voice channel: where the header's call button rings.
std::optional<std::string> callChannel()
{
    // Both fields are read with get(), so a reactive reader such as `available` or `inCall`
    // follows changes of the space list and of the open channel.
    const Space* space = openSpace(socialStore().spaces.get(), channelStore().channelId.get());
    if (!space)
        return std::nullopt;
    for (const Channel& channel : space->channels)
        if (channel.type == ChannelType::Voice)
            return channel.id;
    return std::nullopt;
}

// The open conversation's peer in the latest record the lists hold: a name or status changed
// since the conversation was opened shows in its header at once.
std::optional<PublicUser> currentPeer(const ShellState& state)
{
    std::optional<PublicUser> peer = state.peer.get();
    if (!peer)
        return peer;
    for (const PublicUser& user : socialStore().friends.get())
        if (user.id == peer->id)
            return user;
    for (const Space& space : socialStore().spaces.get())
        for (const PublicUser& member : space.members)
            if (member.id == peer->id)
                return member;
    return peer;
}

// What the conversation view shows beside the channel store's own fields.
ConversationInputs conversationInputs(ShellState& state)
{
    ConversationInputs inputs;
    inputs.peer = [&state] { return currentPeer(state); };
    inputs.channelName = [&state] { return state.channelName.get(); };
    inputs.presenceOf = [](const std::string& userId) { return socialStore().shownPresence(userId); };
    inputs.connectionStrip = [] { return connectionBanner(linkHealth); };
    inputs.memberName = [](const std::string& userId) {
        if (const Space* space = openSpace(socialStore().spaces.peek(), channelStore().channelId.peek())) {
            for (const PublicUser& member : space->members) {
                if (member.id == userId)
                    return member.displayName;
            }
        }
        return std::string();
    };
    inputs.call.available = [] { return callChannel().has_value() && voiceSession().status.get() != VoiceStatus::Connecting; };
    inputs.call.phase = [] {
        auto channel = callChannel();
        VoiceSession& voice = voiceSession();
        if (!channel || voice.channelId.get() != channel)
            return CallPhase::Idle;
        switch (voice.status.get()) {
        case VoiceStatus::Connected:
            return CallPhase::InCall;
        case VoiceStatus::Connecting:
        case VoiceStatus::Reconnecting:
            return CallPhase::Connecting;
        default:
            return CallPhase::Idle;
        }
    };
    inputs.call.start = [&state] {
        auto channel = callChannel();
        if (!channel)
            return;
        std::string name = "Голосовой";
        if (auto peer = untrack([&state] { return currentPeer(state); }))
            name = peer->displayName;
        else if (const Space* space = openSpace(socialStore().spaces.peek(), channelStore().channelId.peek()))
            name = space->name;
        voiceSession().join(*channel, name, VoiceJoinOrigin::CallButton);
    };
    // Only a join this button started, for this conversation's call, fails here; the voice panel
    // tells of every failure.
    inputs.call.error = []() -> std::optional<std::string> {
        VoiceSession& voice = voiceSession();
        if (voice.status.get() != VoiceStatus::Error)
            return std::nullopt;
        const std::optional<VoiceJoinRequest>& request = voice.joinRequest.get();
        if (!request || request->origin != VoiceJoinOrigin::CallButton || request->channelId != callChannel())
            return std::nullopt;
        return voiceErrorText(voice.error.get());
    };
    inputs.call.dismissError = [] { voiceSession().dismissError(); };
    return inputs;
}

Node rail(SessionStore& session, PreferencesStore& preferences, ShellState& state)
{
    El nav = el("nav");
    markLandmark(nav.node(), Landmark::Rail, "Разделы");
    arrowsThroughList(nav, "rail-item");
    return nav
        .cls("rail")
        .child(railButton("Друзья", friendsIcon(), true).show([] {
            const SocialStore& social = socialStore();
            return summarizeUnread(unreadStore().counts.get(), social.spaces.get(), social.friends.get()).directMessages;
        }, [] { return Node(el("span").cls("rail-dot").attr("aria-hidden", "true")); }))
        .child(railButton("Каналы", channelsIcon()))
        .child(railButton("Создать пространство", createSpaceIcon()).onClick([&state] {
            state.dialogMode.set(SpaceDialogMode::CreateSpace);
        }))
        .child(railButton("Войти по приглашению", joinByInviteIcon()).onClick([&state] { openJoinDialog(state, {}); }))
        .child(el("div").cls("rail-spacer"))
        .child(profileButton(session, preferences));
}

Node navigationSidebar(SessionStore& session, ShellState& state)
{
    SidebarProps props;
    props.openChannelId = [] { return channelStore().channelId.get(); };
    props.unread = [](const std::string& channelId) { return unreadStore().count(channelId); };
    // A conversation chosen in the sidebar is there to be written in: the focus goes to its
    // composer, from a click as from Enter on the row.
    props.select = [&state](const std::string& channelId, const std::optional<PublicUser>& peer) {
        selectConversation(state, channelId, peer);
        focusLandmark(Landmark::Composer);
    };
    props.openMessage = [&state](const SearchResult& result) { selectFoundMessage(state, result); };
    VoiceSession& voice = voiceSession();
    props.voice.join = [&voice](const std::string& channelId, const std::string& channelName) { voice.join(channelId, channelName); };
    props.voice.occupants = [&voice](const std::string& channelId) {
        const OccupancyMap& occupancy = voice.roomOccupants.get();
        auto found = occupancy.find(channelId);
        return found == occupancy.end() ? std::vector<std::string> {} : found->second;
    };
    props.voice.currentChannel = [&voice] { return voice.channelId.get(); };
    props.voice.panel = [&voice] { return voicePanel(voice); };
    Node column = sidebar(socialStore(), session, std::move(props));
    markLandmark(column, Landmark::Sidebar, "Друзья и каналы");
    return column;
}

// The space dialog the rail or an invite link opened, above every other layer.
Node spaceDialogLayer(ShellState& state)
{
    using Shown = std::pair<SpaceDialogMode, std::string>;
    auto shown = [&state] {
        const SpaceDialogMode mode = state.dialogMode.get();
        return Shown { mode, mode == SpaceDialogMode::JoinSpace ? state.joinCode.get() : std::string() };
    };
    return el("div").cls("layer-space-dialog").choose(shown, [&state](const Shown& dialog) -> Node {
        const auto& [mode, code] = dialog;
        if (mode == SpaceDialogMode::None)
            return {};
        const SpaceDialogKind kind = mode == SpaceDialogMode::CreateSpace ? SpaceDialogKind::CreateSpace : SpaceDialogKind::JoinSpace;
        // A space joined opens where the user goes on: its first text channel.
        return spaceDialog(socialStore(), kind, {}, [&state] { state.dialogMode.set(SpaceDialogMode::None); },
            [&state](const Space& space) { selectSpace(state, space); }, code);
    });
}

// Opens the conversation one step from the open one in the sidebar's order; `unreadOnly` skips
// those with nothing unread.
bool stepConversation(ShellState& state, int direction, bool unreadOnly)
{
    const SocialStore& social = socialStore();
    const auto order = conversationOrder(social.friends.peek(), social.spaces.peek());
    auto unread = [](const Conversation& conversation) { return unreadStore().count(conversation.channelId) > 0; };
    const auto next = untrack([&] {
        return conversationNear(order, channelStore().channelId.peek(), direction,
            unreadOnly ? std::function<bool(const Conversation&)>(unread) : nullptr);
    });
    if (next)
        selectConversation(state, next->channelId, next->peer);
    return true;
}

// The window's shortcuts while signed in; the zoom keys are the root shell's.
void watchLayoutShortcuts(ShellState& state, const std::shared_ptr<Field<bool>>& sheetOpen)
{
    watchShortcuts([&state, sheetOpen](ShortcutAction action) {
        VoiceSession& voice = voiceSession();
        switch (action) {
        case ShortcutAction::PreviousConversation:
            return stepConversation(state, -1, false);
        case ShortcutAction::NextConversation:
            return stepConversation(state, 1, false);
        case ShortcutAction::PreviousUnread:
            return stepConversation(state, -1, true);
        case ShortcutAction::NextUnread:
            return stepConversation(state, 1, true);
        case ShortcutAction::ToggleMute:
            // As the panel's button: no switching while the system refuses the microphone.
            if (!voice.micBlocked.peek())
                voice.toggleMute();
            return true;
        case ShortcutAction::ToggleDeafen:
            voice.toggleDeafen();
            return true;
        case ShortcutAction::ShortcutSheet:
            sheetOpen->set(!sheetOpen->peek());
            return true;
        default:
            return false;
        }
    });
}

}

Node mainLayout(SessionStore& session, PreferencesStore& preferences, ShellState& state)
{
    auto sheetOpen = std::make_shared<Field<bool>>(false);
    watchLayoutShortcuts(state, sheetOpen);
    // The conversation view (with the connection strip at its top) takes its place here as it is
    // built; the layers lie above all of it, lowest first.
    cycleLandmarks();
    return el("div")
        .cls("main-layout")
        .child(rail(session, preferences, state))
        .child(navigationSidebar(session, state))
        // The chat's text size reaches the messages and the composer as a custom property.
        .child(el("div")
                   .cls("main-conversation")
                   .bindStyle("--chat-text-size", [&preferences] { return std::to_string(preferences.chatTextSize.get()) + "px"; })
                   .child(conversationView(channelStore(), session, drafts(), unreadStore(), conversationInputs(state))))
        .show([&preferences] { return preferences.profileOpen.get(); },
            [&session, &preferences] { return settingsDialog(session, preferences, updateStore()); })
        // Above the settings dialog: the call card; above the update banner: the decline notice.
        .child(incomingCallCard(callStore()))
        .child(declineNotice(callStore()))
        .show([sheetOpen] { return sheetOpen->get(); }, [sheetOpen] { return shortcutSheetDialog([sheetOpen] { sheetOpen->set(false); }); })
        .child(spaceDialogLayer(state));
}

}
