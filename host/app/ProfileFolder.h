#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovik::app {

// The web view's data folder: the user's local data folder joined with the application identifier.
// On Linux the local data folder is $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// Nothing when neither variable gives a usable folder.
std::optional<std::string> profileFolder(const char* xdgDataHome, const char* home);

}
