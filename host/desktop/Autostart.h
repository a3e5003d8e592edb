#pragma once

#include <optional>
#include <string>

namespace tovik::desktop {

// Whether the program starts, hidden in the tray (--minimized), when the user signs in to the
// desktop session.
//
// Linux (desktop/AutostartLinux.cpp): the XDG autostart entry tovik.desktop in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when the variable is unset or relative). It is
// on while the entry exists and the desktop has not switched it off in it (Hidden=true,
// X-GNOME-Autostart-enabled=false).
// Windows (desktop/AutostartWindows.cpp): the value "Tovik" of the per-user Run key
// (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run), the quoted program path
// followed by --minimized. It is on while the value exists and the user has not switched it off in
// the system's startup settings (the value "Tovik" of ...\Explorer\StartupApproved\Run with an odd
// first byte); switching it on clears that mark.
bool autostartEnabled();

// Writes the entry for the program at `programPath` (the running executable) or removes it.
// Empty on success, otherwise why not; removing an entry that is not there succeeds.
std::optional<std::string> setAutostart(bool on, const std::string& programPath);

}
