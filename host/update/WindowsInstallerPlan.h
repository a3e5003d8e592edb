#pragma once

#include "update/InstallerLaunch.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tovik::update {

// Puts a verified Windows installer on disk and builds its command line: a ZIP archive is
// extracted and its first .exe or .msi taken, an executable is written as .exe, a compound file
// as .msi, each in a new folder under the temporary folder. `systemRoot` is SYSTEMROOT's value.
std::variant<InstallerLaunch, std::string> prepareWindowsInstaller(std::span<const std::uint8_t> bytes, InstallMode mode,
    const std::vector<std::string>& programArguments, const char* systemRoot);

}
