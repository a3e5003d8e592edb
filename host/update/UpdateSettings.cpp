#include "update/UpdateSettings.h"

#include "app/AppIdentity.h"

namespace tovik::update {

UpdateSettings compiledUpdateSettings()
{
    UpdateSettings settings;
    settings.endpoints = {TOVIK_UPDATE_ENDPOINT};
    settings.publicKey = TOVIK_UPDATE_PUBLIC_KEY;
    settings.installMode = InstallMode::Passive;
    settings.currentVersion = std::string(app::kVersion);
#ifdef _WIN32
    settings.target = "windows";
#else
    settings.target = "linux";
#endif
    settings.arch = "x86_64";
    settings.installerKind = TOVIK_INSTALLER_KIND;
    settings.limits.installerBytes = std::uint64_t{TOVIK_UPDATE_MAX_INSTALLER_MIB} * 1024 * 1024;
    return settings;
}

}
