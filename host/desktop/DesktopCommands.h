#pragma once

#include "bridge/CommandDispatcher.h"
#include "desktop/DesktopEvents.h"

#include <optional>
#include <string>

namespace tovik::desktop {

// What the desktop commands act on; the program implements it over the toolkit and the system.
class DesktopControls {
public:
    virtual ~DesktopControls() = default;
    virtual bool trayAvailable() const = 0;
    // The setting as stored, whether or not a tray exists now.
    virtual bool closeToTrayChosen() const = 0;
    virtual std::optional<std::string> chooseCloseToTray(bool on) = 0;
    virtual bool startsWithSession() const = 0;
    virtual std::optional<std::string> setStartWithSession(bool on) = 0;
    virtual void setUnreadCount(int count) = 0;
    // The signed-in period ended: no count, "Не беспокоить" off.
    virtual void clearTray() = 0;
    virtual void setDarkTheme(bool dark) = 0;
    // The web view's zoom in percent, as in effect now; setting it applies and keeps it.
    virtual int zoomPercent() const = 0;
    virtual std::optional<std::string> setZoomPercent(int percent) = 0;
};

// Registers the desktop commands (all in the permitted set, so only the app's own document in the
// main window may call them):
// - load_desktop_settings {} → {"closeToTray": bool (in effect now: off without a tray),
//   "trayAvailable": bool, "startWithSession": bool}
// - save_desktop_settings {"closeToTray"?: bool, "startWithSession"?: bool} → the same object as
//   load_desktop_settings, after the change; refused when neither is given or the system refused
// - listen_desktop_events {"onEvent": channel} → null (desktop/DesktopEvents.h)
// - ready_to_quit {} → null
// - set_unread_count {"count": whole number ≥ 0} → null: the tray's count
// - clear_tray {} → null
// - set_theme {"theme": "light" or "dark"} → null: the palette of what the host draws (the tray's menu)
// - zoom_window {"change": "in", "out" or "reset"} → {"zoomPercent": whole number}: the web view's
//   zoom a step up or down (50 to 200 %) or back to 100 %, kept between starts
void addDesktopCommands(bridge::CommandDispatcher& dispatcher, DesktopControls& controls, DesktopEvents& events);

}
