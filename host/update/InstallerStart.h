#pragma once

#include "update/InstallerLaunch.h"

#include <optional>
#include <string>

namespace tovik::update {

// Windows only (InstallerStartWindows.cpp).

// SYSTEMROOT's value as UTF-8; nothing when the variable is unset.
std::optional<std::string> systemRootFolder();

// Starts the installer through the shell (verb "open", no working folder, a normal window) and
// ends the program with code 0 whatever the shell answered: the installer starts the program
// again when it has finished.
[[noreturn]] void startInstaller(const InstallerLaunch& launch);

}
