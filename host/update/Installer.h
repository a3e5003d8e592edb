#pragma once

#include "update/InstallerFormat.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovik::update {

struct InstallRequest {
    InstallMode mode = InstallMode::Passive;
    // The arguments the program was started with, without the program path.
    std::vector<std::string> programArguments;
};

// Installs a verified update. On Windows the installer is started and the program ends at once
// (the installer starts it again); on Linux a Debian package is installed with dpkg and the call
// returns, leaving the restart to the caller. Empty on success, otherwise the reason.
std::optional<std::string> installUpdate(std::span<const std::uint8_t> bytes, const InstallRequest& request);

}
