#pragma once

#include "update/InstallerFormat.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::update {

struct InstallRequest {
    InstallMode mode = InstallMode::Passive;
    // The arguments the program was started with, without the program path.
    std::vector<std::string> programArguments;
};

// Installs the verified update in `file`. On Windows the installer is started and the program ends at once
// (the installer starts it again); on Linux a Debian package is installed with dpkg and the call
// returns, leaving the restart to the caller. Empty on success, otherwise the reason.
std::optional<std::string> installUpdate(const std::filesystem::path& file, const InstallRequest& request);

}
