#pragma once

#include <optional>
#include <string>

namespace tovik::app {

// The web view's data folder, as UTF-8: the user's local application-data folder joined with the
// application identifier. Nothing when the system names no usable folder.
// Windows: the known folder FOLDERID_LocalAppData. Linux: $XDG_DATA_HOME when it is an absolute
// path, else ~/.local/share.
std::optional<std::string> profileFolder();

#ifndef _WIN32
// The Linux rule for given values of XDG_DATA_HOME and HOME (either may be null).
std::optional<std::string> profileFolder(const char* xdgDataHome, const char* home);
#endif

}
