/*
 * Loads the interface preferences from the page's storage once, at construction, and writes them
 * back as one JSON text after each change. The constructor sets the fields directly while the
 * setters also call save, so loading never writes. A field set without its setter is not stored
 * until some later save. applyTheme carries the theme to the page and the desktop host.
 */
#include "shell/PreferencesStore.h"

#include "desktop/DesktopHost.h"

#include "dom/Document.h"
#include "platform/Platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace tovik {

PreferencesStore::PreferencesStore()
{
    auto stored = platform().storage.get(storageKey);
    if (!stored)
        return;
    // With exceptions off, broken JSON comes back as a discarded value, so start-up goes on with
    // the defaults instead of throwing.
    auto json = nlohmann::json::parse(*stored, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return;
    auto version = json.find("version");
    // Only a number other than 0 turns the text away; a missing version, or one that is not a
    // number, is accepted.
    if (version != json.end() && version->is_number() && *version != 0)
        return;
    auto state = json.find("state");
    if (state == json.end() || !state->is_object())
        return;
    // Members of the wrong type are skipped rather than trusted.
    if (auto value = state->find("theme"); value != state->end() && value->is_string())
        theme.set(value->get<std::string>());
    // Clamped as 64 bits before the narrowing: 4294967310 becomes 24, whereas casting first could
    // wrap it to 14.
    if (auto value = state->find("chatTextSize"); value != state->end() && value->is_number_integer())
        chatTextSize.set(static_cast<int>(std::clamp<std::int64_t>(value->get<std::int64_t>(), minChatTextSize, maxChatTextSize)));
    if (auto value = state->find("profileOpen"); value != state->end() && value->is_boolean())
        profileOpen.set(value->get<bool>());
    if (auto chosen = state->find("notifications"); chosen != state->end() && chosen->is_object()) {
        auto read = [&chosen](const char* name, Field<bool>& field) {
            if (auto value = chosen->find(name); value != chosen->end() && value->is_boolean())
                field.set(value->get<bool>());
        };
        read("enabled", notifications);
        read("sound", notificationSound);
        read("showText", notificationText);
    }
}

void PreferencesStore::setTheme(const std::string& value)
{
    theme.set(value);
    save();
}

void PreferencesStore::setProfileOpen(bool open)
{
    profileOpen.set(open);
    save();
}

void PreferencesStore::setChatTextSize(int size)
{
    chatTextSize.set(std::clamp(size, minChatTextSize, maxChatTextSize));
    save();
}

void PreferencesStore::setNotifications(bool on)
{
    notifications.set(on);
    save();
}

void PreferencesStore::setNotificationSound(bool on)
{
    notificationSound.set(on);
    save();
}

void PreferencesStore::setNotificationText(bool on)
{
    notificationText.set(on);
    save();
}

// Builds the whole text anew, so stored members it does not list are gone after a save.
void PreferencesStore::save() const
{
    nlohmann::json chosen = { { "enabled", notifications.peek() }, { "sound", notificationSound.peek() },
        { "showText", notificationText.peek() } };
    nlohmann::json stored = { { "state", { { "theme", theme.peek() }, { "chatTextSize", chatTextSize.peek() }, { "notifications", chosen } } },
        { "version", 0 } };
    platform().storage.set(storageKey, stored.dump());
}

void applyTheme(const PreferencesStore& preferences)
{
    effect([&preferences] {
        const bool dark = preferences.theme.get() == "dark";
        dom::document().documentElement().setClass("dark", dark);
        tellTheme(dark ? "dark" : "light");
    });
}

}
