#pragma once

#include "bridge/CommandDispatcher.h"
#include "bridge/Responder.h"
#include "notifications/ToastNotifier.h"

#include <functional>
#include <map>
#include <string>

namespace tovik::notifications {

// The longest title and body a notification takes, in characters.
inline constexpr std::size_t kMaxTitleLength = 256;
inline constexpr std::size_t kMaxBodyLength = 1024;
// The group every toast of the program belongs to.
inline constexpr std::string_view kToastGroup = "tovik";

// The bridge's notification commands, over the system's toasts:
// - show_notification {"tag", "title", "body"} shows a notification, replacing the one with the
//   same tag, and settles once it goes: "activated" when the user clicked it (the window has been
//   brought to the front by then), "dismissed" when it was closed, timed out or removed, "replaced"
//   when a newer one took its tag; rejected when it cannot be shown.
// - close_notification {"tag"}: that notification goes (nothing when none is up); null.
// - clear_notifications: every notification of the program goes; null.
// Texts are plain text, never markup.
class NotificationCommands {
public:
    explicit NotificationCommands(std::function<void()> bringToFront);

    // The events to open the system's notifier with; they reach this object.
    ToastEvents events();
    void attach(ToastNotifier& notifier);
    void add(bridge::CommandDispatcher& dispatcher);

    // The page that asked is gone (reloaded, or the program is ending): its notifications go with
    // it, and none of its calls settles any more.
    void pageGone();

private:
    void show(const nlohmann::json& arguments, const bridge::Responder& responder);
    void settle(const std::string& tag, const std::string& result);

    std::function<void()> m_bringToFront;
    ToastNotifier* m_notifier = nullptr;
    // The show call of each tag whose notification is up.
    std::map<std::string, bridge::Responder> m_shown;
};

}
