#pragma once

#include "update/InstallerFormat.h"

#include <string>
#include <vector>

namespace tovik::update {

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
};

// The settings compiled into this program.
UpdateSettings compiledUpdateSettings();

// https, or plain http to a loopback address (local development and tests).
bool isAllowedEndpoint(const std::string& url);

}
