#pragma once

#include "update/InstallerFormat.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tovik::update {

// The program to start and its arguments, joined as the Windows shell receives them.
struct InstallerLaunch {
    std::filesystem::path program;
    std::vector<std::string> arguments;
};

// How an installer on disk is started: a Windows Installer package (.msi) through msiexec, found
// under `systemRoot` (SYSTEMROOT's value, UTF-8), anything else as the NSIS installer it is.
InstallerLaunch installerLaunch(const std::filesystem::path& installer, InstallMode mode,
    const std::vector<std::string>& programArguments, const char* systemRoot);

}
