#include "shell/Attention.h"

#include "api/ApiClient.h"
#include "chat/ChannelStore.h"
#include "desktop/DesktopHost.h"
#include "dom/Builder.h"
#include "dom/Document.h"
#include "dom/WindowFocus.h"
#include "notifications/DesktopNotifier.h"
#include "realtime/Events.h"
#include "shell/ConversationSelection.h"
#include "social/SocialDirectory.h"
#include "social/SocialStore.h"
#include "social/UnreadSummary.h"
#include "unread/UnreadStore.h"
#include "voice/CallStore.h"

#include <memory>

namespace tovik {

namespace {

// The friend whose direct-message conversation the channel is; none for a group space's channel.
std::optional<PublicUser> peerOf(const std::string& channelId)
{
    for (const PublicUser& user : socialStore().friends.peek()) {
        if (directMessageChannel(user.id, socialStore().spaces.peek()) == channelId)
            return user;
    }
    return std::nullopt;
}

}

std::string windowTitle(int unreadConversations)
{
    return unreadConversations > 0 ? "(" + std::to_string(unreadConversations) + ") Tovik" : "Tovik";
}

std::vector<RealtimeHandler> attentionHandlers(SessionStore& session)
{
    return {
        { events::messageNew, decoded<Message>([&session](const Message& message) {
             const std::string own = session.user.peek() ? session.user.peek()->id : std::string();
             unreadStore().applyNew(message, own);
             if (message.authorId == own)
                 return;
             const bool looking = channelStore().channelId.peek() == message.channelId && dom::windowFocus().peek();
             if (!looking)
                 desktopNotifier().message(message, message.author.displayName);
         }) },
        { events::messageDeleted, decoded<MessageDeleted>([](const MessageDeleted& deleted) { unreadStore().applyDeleted(deleted.id); }) },
        { events::readUpdated, decoded<ChannelReadState>([](const ChannelReadState& state) { unreadStore().applyReadUpdate(state); }) },
        // After the call store's own row: only a call that rings tells.
        { events::callIncoming, decoded<IncomingCall>([](const IncomingCall& call) {
             const auto& offer = callStore().incoming.peek();
             if (!dom::windowFocus().peek() && offer && offer->channelId == call.channelId)
                 desktopNotifier().call(call.channelId, call.from);
         }) },
    };
}

void followAttention(SessionStore& session, PreferencesStore& preferences, ShellState& state)
{
    DesktopNotifier& notifier = desktopNotifier();
    // The tray's "Не беспокоить" holds them, tone and all.
    notifier.settings = [&preferences, &state] {
        return NotificationSettings { preferences.notifications.peek() && !state.doNotDisturb.peek(),
            preferences.notificationSound.peek(), preferences.notificationText.peek() };
    };
    notifier.open = [&session, &preferences, &state](const std::string& channelId) {
        if (session.status.peek() != SessionStatus::Authenticated)
            return;
        // The conversation shows, not the dialog that was open over it.
        preferences.setProfileOpen(false);
        selectConversation(state, channelId, peerOf(channelId));
    };
    onCleanup([&notifier] {
        notifier.settings = {};
        notifier.open = {};
    });

    effect([] {
        const SocialStore& social = socialStore();
        UnreadSummary summary = summarizeUnread(unreadStore().counts.get(), social.spaces.get(), social.friends.get());
        dom::document().setTitle(windowTitle(summary.conversations));
        showUnreadInTray(summary.conversations);
    });
    // A conversation read here or elsewhere takes its notification away.
    effect([&notifier] {
        const auto& counts = unreadStore().counts.get();
        untrack([&] {
            for (const std::string& channelId : notifier.conversationsShown()) {
                if (!counts.count(channelId))
                    notifier.withdrawConversation(channelId);
            }
        });
    });
    // So does a call that was answered, declined or cancelled.
    auto ringing = std::make_shared<std::optional<std::string>>();
    effect([&notifier, ringing] {
        const auto& offer = callStore().incoming.get();
        std::optional<std::string> now = offer ? std::optional<std::string>(offer->channelId) : std::nullopt;
        if (*ringing && *ringing != now)
            untrack([&] { notifier.withdrawCall(**ringing); });
        *ringing = now;
    });
    // Turned off: what is up goes too.
    auto wasOn = std::make_shared<bool>(preferences.notifications.peek());
    effect([&preferences, &notifier, wasOn] {
        const bool on = preferences.notifications.get();
        if (*wasOn && !on)
            untrack([&] { notifier.clear(); });
        *wasOn = on;
    });
}

}
