#pragma once

#include "base/Reactive.h"

#include <string>

namespace tovik {

// The chat's text size, in CSS pixels: messages and the composer.
inline constexpr int minChatTextSize = 12;
inline constexpr int maxChatTextSize = 24;
inline constexpr int defaultChatTextSize = 14;

// The user's interface preferences. The theme, the chat's text size and the notification choices
// outlive the process: they are kept under "tovik-ui" in the page's storage as
// {"state":{"chatTextSize":...,"notifications":{"enabled":...,"showText":...,"sound":...},
// "theme":...},"version":0},
// written after every change (opening the settings dialog included) and never at start-up.
class PreferencesStore {
public:
    static constexpr const char* storageKey = "tovik-ui";

    // Reads the stored preferences; a stored text that is not JSON or has another version is
    // ignored (and left as it is until the next change).
    PreferencesStore();

    Field<std::string> theme { "dark" }; // "light" or "dark"; anything else shows the light palette
    Field<bool> profileOpen { false };   // the settings dialog is open
    Field<int> chatTextSize { defaultChatTextSize }; // within minChatTextSize..maxChatTextSize
    // Desktop notifications of new messages and calls, their tone, and whether they show the text.
    Field<bool> notifications { true };
    Field<bool> notificationSound { true };
    Field<bool> notificationText { true };

    void setTheme(const std::string& theme);
    void setProfileOpen(bool open);
    // Kept within the sizes offered.
    void setChatTextSize(int size);
    void setNotifications(bool on);
    void setNotificationSound(bool on);
    void setNotificationText(bool on);

private:
    void save() const;
};

// Keeps the root element's class "dark" on exactly while the theme is "dark", and the desktop
// host's own drawing (the tray's menu) in the same palette, for as long as the current scope lives.
void applyTheme(const PreferencesStore& preferences);

}
