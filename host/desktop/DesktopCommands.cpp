/*
 * Connects the page's desktop commands to the host: each handler checks its JSON arguments, calls
 * DesktopControls or DesktopEvents, and then settles the call through the Responder. A refused
 * argument returns before the controls or events are touched. Commands that only act answer with
 * the JSON text null, while the settings and zoom commands answer with an object describing the
 * outcome. No state is held here; it stays behind the two interfaces.
 */
#include "desktop/DesktopCommands.h"

#include "bridge/Arguments.h"
#include "window/WindowZoom.h"

namespace tovik::desktop {

namespace {

using json = nlohmann::json;

// The stored choice is masked by the tray's presence: with closeToTray chosen but no tray, the
// page is told closeToTray false and trayAvailable false, and the choice itself is left alone.
json settingsAnswer(const DesktopControls& controls)
{
    const bool tray = controls.trayAvailable();
    return json{{"closeToTray", tray && controls.closeToTrayChosen()}, {"trayAvailable", tray},
        {"startWithSession", controls.startsWithSession()}};
}

// An optional boolean argument: nothing when absent, the refusal text when of another type.
std::variant<std::optional<bool>, std::string> optionalSwitch(const json& arguments, std::string_view command, const char* key)
{
    // Absent and null differ: {} yields an empty optional, while {"closeToTray": null} is found,
    // is not a boolean and is refused.
    const auto it = arguments.find(key);
    if (it == arguments.end())
        return std::optional<bool>();
    if (!it->is_boolean())
        return "invalid argument `" + std::string(key) + "` for command `" + std::string(command) + "`: expected a boolean, got " +
            it->type_name();
    return std::optional<bool>(it->get<bool>());
}

// Both arguments are type-checked before either is applied, so a wrong type in the second cannot
// leave the first already changed. The close-to-tray choice is applied first, and its failure
// leaves the session setting untouched.
void saveSettings(DesktopControls& controls, const json& arguments, const bridge::Responder& responder)
{
    constexpr std::string_view command = "save_desktop_settings";
    const auto closeToTray = optionalSwitch(arguments, command, "closeToTray");
    if (const auto* error = std::get_if<std::string>(&closeToTray))
        return responder.reject(*error);
    const auto startWithSession = optionalSwitch(arguments, command, "startWithSession");
    if (const auto* error = std::get_if<std::string>(&startWithSession))
        return responder.reject(*error);
    const auto tray = std::get<std::optional<bool>>(closeToTray);
    const auto session = std::get<std::optional<bool>>(startWithSession);
    // This tests presence, not value: an optional holding false still counts as given, so
    // {"closeToTray": false} goes on to switch the setting off.
    if (!tray && !session)
        return responder.reject("save_desktop_settings needs closeToTray or startWithSession");
    if (tray) {
        if (const auto failure = controls.chooseCloseToTray(*tray))
            return responder.reject("save_desktop_settings: " + *failure);
    }
    if (session) {
        if (const auto failure = controls.setStartWithSession(*session))
            return responder.reject("save_desktop_settings: " + *failure);
    }
    // Read back from the controls after the changes rather than echoed from the arguments, so the
    // page sees the resulting state, including the setting it did not send.
    responder.resolve(settingsAnswer(controls).dump());
}

}

// The handlers capture controls and events by reference, so both objects must outlive every call
// the dispatcher makes to them.
void addDesktopCommands(bridge::CommandDispatcher& dispatcher, DesktopControls& controls, DesktopEvents& events)
{
    dispatcher.add("load_desktop_settings", [&controls](const json&, const bridge::Responder& responder) {
        responder.resolve(settingsAnswer(controls).dump());
    });
    dispatcher.add("save_desktop_settings", [&controls](const json& arguments, const bridge::Responder& responder) {
        saveSettings(controls, arguments, responder);
    });
    dispatcher.add("listen_desktop_events", [&events](const json& arguments, const bridge::Responder& responder) {
        const auto channel = bridge::channelArgument(arguments, "listen_desktop_events", "onEvent");
        if (const auto* error = std::get_if<std::string>(&channel))
            return responder.reject(*error);
        events.listen(std::get<std::uint32_t>(channel));
        responder.resolve("null");
    });
    dispatcher.add("ready_to_quit", [&events](const json&, const bridge::Responder& responder) {
        events.readyToQuit();
        responder.resolve("null");
    });
    dispatcher.add("set_unread_count", [&controls](const json& arguments, const bridge::Responder& responder) {
        const auto count = bridge::integerArgument(arguments, "set_unread_count", "count");
        if (const auto* error = std::get_if<std::string>(&count))
            return responder.reject(*error);
        const auto value = std::get<std::int64_t>(count);
        if (value < 0)
            return responder.reject("invalid argument `count` for command `set_unread_count`: expected a whole number of 0 or more");
        // The argument is 64-bit but the controls take an int, so larger counts are capped:
        // 3000000000 becomes 2147483647 instead of wrapping.
        controls.setUnreadCount(value > INT32_MAX ? INT32_MAX : static_cast<int>(value));
        responder.resolve("null");
    });
    dispatcher.add("clear_tray", [&controls](const json&, const bridge::Responder& responder) {
        controls.clearTray();
        responder.resolve("null");
    });
    dispatcher.add("set_theme", [&controls](const json& arguments, const bridge::Responder& responder) {
        const auto theme = bridge::stringArgument(arguments, "set_theme", "theme");
        if (const auto* error = std::get_if<std::string>(&theme))
            return responder.reject(*error);
        const auto& name = *std::get<const std::string*>(theme);
        // The comparison is exact, so "Dark" is refused. Past this check, anything other than
        // "dark" can only be "light".
        if (name != "light" && name != "dark")
            return responder.reject("invalid argument `theme` for command `set_theme`: expected \"light\" or \"dark\"");
        controls.setDarkTheme(name == "dark");
        responder.resolve("null");
    });
    dispatcher.add("zoom_window", [&controls](const json& arguments, const bridge::Responder& responder) {
        const auto name = bridge::stringArgument(arguments, "zoom_window", "change");
        if (const auto* error = std::get_if<std::string>(&name))
            return responder.reject(*error);
        const auto change = window::zoomChangeNamed(*std::get<const std::string*>(name));
        if (!change)
            return responder.reject("invalid argument `change` for command `zoom_window`: expected \"in\", \"out\" or \"reset\"");
        // The page names only a direction; the new percentage is worked out from the zoom the
        // controls report now. It is sent back only once the controls have accepted it.
        const int percent = window::zoomedPercent(controls.zoomPercent(), *change);
        if (const auto failure = controls.setZoomPercent(percent))
            return responder.reject("zoom_window: " + *failure);
        responder.resolve(json{{"zoomPercent", percent}}.dump());
    });
}

}
