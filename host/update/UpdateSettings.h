#pragma once

#include "update/InstallerFormat.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tovik::update {

// What one update request may take. A page's own time limit can only shorten a deadline.
struct UpdateLimits {
    // A manifest is a few hundred bytes; anything near this is not one.
    std::uint64_t manifestBytes = 64 * 1024;
    std::uint64_t installerBytes = 512ull * 1024 * 1024;
    // Without a byte from the server for this long, connecting included, a request fails.
    std::chrono::milliseconds idle = std::chrono::seconds(30);
    std::chrono::milliseconds checkDeadline = std::chrono::minutes(1);
    std::chrono::milliseconds downloadDeadline = std::chrono::hours(1);
};

// The update settings the program is built with; nothing of it is read at run time.
struct UpdateSettings {
    std::vector<std::string> endpoints;
    // base64 of the whole minisign public-key file.
    std::string publicKey;
    InstallMode installMode = InstallMode::Passive;
    std::string currentVersion;
    std::string target;
    std::string arch;
    // "deb", "rpm", "app", "msi", "nsis", or empty for a build that is not a package.
    std::string installerKind;
    UpdateLimits limits;
};

// The settings compiled into this program.
UpdateSettings compiledUpdateSettings();

}
