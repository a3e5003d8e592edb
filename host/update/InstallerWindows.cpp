/*
 * Turns a downloaded file into a running installer: it is read whole, a plan is made from its
 * bytes, and the launch in that plan is started. A returned text is a failure; success ends the
 * program instead.
 */
#include "update/Installer.h"

#include "update/InstallerStart.h"
#include "update/WindowsInstallerPlan.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace tovik::update {

std::optional<std::string> installUpdate(const std::filesystem::path& file, const InstallRequest& request)
{
    // The plan reads an archive or writes the installer out from memory.
    std::ifstream input(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (!input.is_open() || input.bad())
        return "could not read " + file.string();
    const auto systemRoot = systemRootFolder();
    auto plan = prepareWindowsInstaller(bytes, request.mode, request.programArguments, systemRoot ? systemRoot->c_str() : nullptr);
    if (auto* failure = std::get_if<std::string>(&plan))
        return *failure;
    // startInstaller does not return, so no value follows it.
    startInstaller(std::get<InstallerLaunch>(plan));
}

}
