/*
 * Turns the downloaded bytes into a launch plan and starts it; startInstaller does not return, so
 * installUpdate returns only with a failure text.
 */
#include "update/Installer.h"

#include "update/InstallerStart.h"
#include "update/WindowsInstallerPlan.h"

namespace tovik::update {

std::optional<std::string> installUpdate(std::span<const std::uint8_t> bytes, const InstallRequest& request)
{
    const auto systemRoot = systemRootFolder();
    // The pointer refers into the local `systemRoot`; null stands for an unset variable.
    auto plan = prepareWindowsInstaller(bytes, request.mode, request.programArguments, systemRoot ? systemRoot->c_str() : nullptr);
    if (auto* failure = std::get_if<std::string>(&plan))
        return *failure;
    startInstaller(std::get<InstallerLaunch>(plan));
}

}
