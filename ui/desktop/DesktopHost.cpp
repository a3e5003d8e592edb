/*
 * Carries settings, events and small notices between the interface and the desktop host over the
 * host bridge. Notices go out through one helper that does not wait, while settings are awaited
 * and come back empty if anything fails. Events arrive on a channel and are parsed before the
 * handler sees them. Without a host, notices are dropped, settings are empty and no listening
 * starts.
 */
#include "desktop/DesktopHost.h"

#include "platform/HostChannel.h"
#include "platform/Platform.h"

namespace tovik {

namespace {

using json = nlohmann::json;

// Sent without waiting; a refusal changes nothing the user could act on.
void tell(const std::string& command, json arguments = json::object())
{
    HostBridge& host = platform().hostBridge;
    if (host.present())
        host.invoke(command, std::move(arguments));
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments. No
// host, a refused call and a malformed answer all end as nullopt, so callers cannot tell them
// apart.
Future<std::optional<DesktopSettings>> settingsFrom(std::string command, json arguments)
{
    HostBridge& host = platform().hostBridge;
    if (!host.present())
        co_return std::nullopt;
    auto answer = co_await host.invoke(command, std::move(arguments));
    if (!answer.ok())
        co_return std::nullopt;
    co_return DesktopSettings::fromJson(answer.value());
}

}

std::optional<DesktopSettings> DesktopSettings::fromJson(const json& value)
{
    if (!value.is_object())
        return std::nullopt;
    DesktopSettings settings;
    // Pairs each key with the address of the field it fills. All three must be present and
    // boolean; one missing gives nullopt rather than partly filled settings.
    for (auto [key, member] : { std::pair { "closeToTray", &settings.closeToTray }, std::pair { "trayAvailable", &settings.trayAvailable },
             std::pair { "startWithSession", &settings.startWithSession } }) {
        const auto it = value.find(key);
        if (it == value.end() || !it->is_boolean())
            return std::nullopt;
        *member = it->get<bool>();
    }
    return settings;
}

Future<std::optional<DesktopSettings>> loadDesktopSettings()
{
    return settingsFrom("load_desktop_settings", json::object());
}

Future<std::optional<DesktopSettings>> saveDesktopSetting(DesktopSetting setting, bool on)
{
    // Sends only the changed key, for example {"startWithSession": true}, and returns the full
    // settings from the host's answer.
    return settingsFrom("save_desktop_settings", json { { setting == DesktopSetting::CloseToTray ? "closeToTray" : "startWithSession", on } });
}

std::optional<DesktopEvent> DesktopEvent::fromJson(const json& message)
{
    if (!message.is_object())
        return std::nullopt;
    const auto event = message.find("event");
    if (event == message.end() || !event->is_string())
        return std::nullopt;
    if (*event == "quit")
        return DesktopEvent { Kind::Quit, {} };
    // An event with its field missing or of the wrong type falls through to nullopt, like an
    // unknown name.
    const auto on = message.find("on");
    if (*event == "doNotDisturb" && on != message.end() && on->is_boolean())
        return DesktopEvent { Kind::DoNotDisturb, {}, on->get<bool>() };
    const auto code = message.find("code");
    if (*event == "invite" && code != message.end() && code->is_string())
        return DesktopEvent { Kind::Invite, code->get<std::string>() };
    return std::nullopt;
}

void listenToDesktop(std::function<void(const DesktopEvent&)> handler)
{
    HostBridge& host = platform().hostBridge;
    if (!host.present())
        return;
    // The callback owns the handler, since it is called after this function has returned. Messages
    // that do not parse are dropped.
    const auto channel = host.openChannel([handler = std::move(handler)](const json& message) {
        if (auto event = DesktopEvent::fromJson(message))
            handler(*event);
    });
    host.invoke("listen_desktop_events", json { { "onEvent", channelArgument(channel) } });
}

void readyToQuit()
{
    tell("ready_to_quit");
}

void clearTray()
{
    tell("clear_tray");
}

void showUnreadInTray(int conversations)
{
    tell("set_unread_count", json { { "count", conversations } });
}

void tellTheme(const std::string& theme)
{
    // Any name other than "dark" is sent as "light".
    tell("set_theme", json { { "theme", theme == "dark" ? "dark" : "light" } });
}

// The result tells whether a host was there to ask, not whether the zoom changed.
bool zoomWindow(WindowZoom change)
{
    if (!platform().hostBridge.present())
        return false;
    const char* name = change == WindowZoom::In ? "in" : change == WindowZoom::Out ? "out" : "reset";
    tell("zoom_window", json { { "change", name } });
    return true;
}

}
