#pragma once

#include "base/Future.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace tovik {

// The desktop host's own commands, for the interface inside the program. Without the host bridge
// (the interface as a plain web page) none of them is sent: loads and saves answer none, the rest
// do nothing. Failures are the host's and show as none; nothing else of them is shown.

// The settings the host keeps for the user.
struct DesktopSettings {
    bool closeToTray { false };  // "Сворачивать в трей при закрытии", as in effect now
    bool trayAvailable { false }; // the desktop shows tray icons; without one closing always quits
    bool startWithSession { false }; // "Запускать при входе в систему"

    static std::optional<DesktopSettings> fromJson(const nlohmann::json& value);
    bool operator==(const DesktopSettings&) const = default;
};

enum class DesktopSetting { CloseToTray, StartWithSession };

Future<std::optional<DesktopSettings>> loadDesktopSettings();
// The settings after the change, or none when the host refused it.
Future<std::optional<DesktopSettings>> saveDesktopSetting(DesktopSetting setting, bool on);

// What the desktop tells the interface: an invite link's code, that the tray's "Не беспокоить" was
// turned on or off, or that the program is about to end (answer with readyToQuit once the voice
// room is left).
struct DesktopEvent {
    enum class Kind { Invite, DoNotDisturb, Quit };
    Kind kind { Kind::Quit };
    std::string code;
    bool on { false }; // DoNotDisturb

    static std::optional<DesktopEvent> fromJson(const nlohmann::json& message);
};

// Listens for the desktop's events for the rest of the document's life.
void listenToDesktop(std::function<void(const DesktopEvent&)> handler);
void readyToQuit();

// The signed-in period ended: the tray shows nothing of the user any more.
void clearTray();
// The number of unread conversations, drawn on the tray's icon.
void showUnreadInTray(int conversations);
// The theme ("light" or "dark") for what the host draws itself (the tray's menu).
void tellTheme(const std::string& theme);

// The window's zoom, which the host keeps between starts: a step up, a step down, or back to 100 %.
enum class WindowZoom { In, Out, Reset };
// Whether there is a host to zoom the window (a plain browser zooms its pages itself).
bool zoomWindow(WindowZoom change);

}
