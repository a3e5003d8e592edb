#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovik::desktop {

// Desktop entry files (the freedesktop.org format of autostart and menu entries).

// The value of an Exec key that starts `program` with `arguments`: each part quoted when it holds
// a reserved character, with the escapes of a quoted argument and then those of a string value,
// and "%" doubled, so the desktop starts exactly this file with exactly these arguments.
std::string execLine(std::string_view program, const std::vector<std::string>& arguments);

// The autostart entry of the program at `program`, started with --minimized.
std::string autostartEntry(std::string_view program);

// Whether an entry's text leaves it switched on: not Hidden=true, not X-GNOME-Autostart-enabled=false
// in its [Desktop Entry] group.
bool entrySwitchedOn(std::string_view text);

}
