#pragma once

#include "api/Records.h"
#include "notifications/MessageTone.h"
#include "platform/Timers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tovik {

// The user's choices about notifications (the preferences store keeps them).
struct NotificationSettings {
    bool enabled { true };  // tell the user at all
    bool sound { true };    // with the message tone
    bool showText { true }; // the message's text; otherwise "Новое сообщение"
};

// Tells the user what comes while they are not looking, as system notifications raised by the
// desktop host ("show_notification", "close_notification", "clear_notifications"): a message from
// someone else, and an incoming call. The caller decides when the user is not looking.
//
// A conversation has one notification: the next message replaces it, at most once every
// replaceAfterMs (a burst shows its latest message once that time is up), and it goes when the
// conversation is read. Clicking it brings the window forward (the host's part) and opens the
// conversation. Without the host (the interface as a plain web page) only the tone sounds.
class DesktopNotifier {
public:
    static constexpr std::int64_t replaceAfterMs = 1000;

    DesktopNotifier() = default;
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    // Read at every event; the defaults when none is given.
    std::function<NotificationSettings()> settings;
    // A message notification was clicked: open its conversation.
    std::function<void(const std::string& channelId)> open;

    // A message from `senderName` (the title); its body per the settings.
    void message(const Message& message, const std::string& senderName);
    // An incoming call in that voice channel.
    void call(const std::string& channelId, const PublicUser& caller);
    // The conversation was read: its notification goes, and one waiting is not raised.
    void withdrawConversation(const std::string& channelId);
    // The call was answered, declined or cancelled.
    void withdrawCall(const std::string& channelId);
    // End of a signed-in period (or notifications turned off): every notification of this program
    // goes, nothing waiting is raised, and the next message's tone waits for no earlier one.
    void clear();

    // The conversations whose notification is up or waiting.
    std::vector<std::string> conversationsShown() const;

private:
    struct Tag {
        std::optional<std::int64_t> shownAt;
        // The latest content waiting for replaceAfterMs to pass.
        std::optional<std::pair<std::string, std::string>> waiting;
        std::unique_ptr<Timer> timer;
        // The host's notification for this tag is up: the serial of the call that raised it.
        std::optional<std::uint64_t> up;
        std::optional<std::string> opens; // the conversation a click opens
    };

    NotificationSettings current() const;
    void raise(const std::string& tag, std::string title, std::string body, std::optional<std::string> opens);
    void showNow(const std::string& tag, std::string title, std::string body);
    void withdraw(const std::string& tag);

    std::map<std::string, Tag> m_tags;
    MessageTone m_tone;
    std::uint64_t m_serial { 0 };
    std::uint64_t m_generation { 0 };
};

// The process's notifier.
DesktopNotifier& desktopNotifier();

// The tags of the host's notifications.
std::string conversationTag(const std::string& channelId);
std::string callTag(const std::string& channelId);

}
