#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tovik::desktop {

// The desktop settings the host keeps for the user (the interface reads and writes them through
// the host, never in web storage), in a small JSON file read at every start.
struct DesktopSettings {
    // "Сворачивать в трей при закрытии"; unset until the user chose.
    std::optional<bool> closeToTray;
    // The web view's zoom in percent (window/WindowZoom.h); unset until the user zoomed.
    std::optional<int> zoomPercent;
};

// Whether closing the window hides it to the tray: never without a tray, which would leave the
// program unreachable; with one, as the user chose, on until they did.
bool closesToTray(const DesktopSettings& settings, bool trayAvailable);

// The stored settings; a missing or unreadable file, or a member of the wrong type (a zoom that is
// not a whole number from 50 to 200), reads as unset.
DesktopSettings readDesktopSettings(const std::filesystem::path& file);

// Replaces the file whole (written beside it and moved into place). Empty on success, otherwise
// why not.
std::optional<std::string> writeDesktopSettings(const std::filesystem::path& file, const DesktopSettings& settings);

}
