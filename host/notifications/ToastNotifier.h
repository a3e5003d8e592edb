#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tovik::notifications {

// The Windows toast model (Windows.UI.Notifications), kept on every platform so a notification
// means the same thing everywhere: a toast is found by its tag within its group, and showing one
// with the tag and group of a toast still up replaces it rather than stacking a second.

// HRESULT values the layer reports.
using HResult = std::int32_t;
inline constexpr HResult kSOk = 0;
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057);
// The notification platform is turned off for the program (or there is none to show it).
inline constexpr HResult kWpnENotificationDisabled = static_cast<HResult>(0x803E0111);
// The toast was dropped without being shown.
inline constexpr HResult kWpnEToastNotificationDropped = static_cast<HResult>(0x803E0207);

// ToastNotification.Tag and Group: non-empty and at most this many characters.
inline constexpr std::size_t kMaxTagLength = 64;
// Whether a text may be a tag or a group: well-formed UTF-8, 1 to kMaxTagLength characters.
bool isToastKey(std::string_view text);

// ToastDismissalReason.
enum class ToastDismissalReason { UserCanceled = 0, ApplicationHidden = 1, TimedOut = 2 };

// NotificationSetting: whether toasts of the program are shown at all.
enum class NotificationSetting {
    Enabled = 0,
    DisabledForApplication = 1,
    DisabledForUser = 2,
    DisabledByGroupPolicy = 3,
    DisabledByManifest = 4,
};

struct Toast {
    std::string tag;       // UTF-8
    std::string group;     // UTF-8
    std::string title;     // the first line, plain text
    std::string body;      // plain text; never read as markup
    std::string arguments; // handed back on activation
};

// What becomes of a toast, as ToastNotification's events report it. Delivered on the thread that
// runs the program's event loop.
struct ToastEvents {
    // The user clicked the toast.
    std::function<void(const std::string& tag, const std::string& group, const std::string& arguments)> activated;
    std::function<void(const std::string& tag, const std::string& group, ToastDismissalReason reason)> dismissed;
    // It could not be shown (after show had accepted it).
    std::function<void(const std::string& tag, const std::string& group, HResult error)> failed;
};

class ToastNotifier {
public:
    virtual ~ToastNotifier() = default;
    // ToastNotifier.Setting.
    virtual NotificationSetting setting() const = 0;
    // ToastNotifier.Show: kEInvalidArg for a tag or group that is empty or too long,
    // kWpnENotificationDisabled when the setting is not Enabled. A toast with the tag and group of
    // one still up replaces it; the one replaced reports nothing more.
    virtual HResult show(const Toast& toast) = 0;
    // ToastNotificationHistory.Remove: the toast goes (dismissed as ApplicationHidden); kSOk also
    // when there was none.
    virtual HResult remove(std::string_view tag, std::string_view group) = 0;
    // ToastNotificationHistory.Clear: every toast of the program goes.
    virtual void clear() = 0;
};

// The system's notifications: the desktop's notification service on Linux (freedesktop.org, over
// D-Bus), the shell's on Windows. `events` outlives the notifier.
std::unique_ptr<ToastNotifier> openSystemToastNotifier(ToastEvents events);

}
