/*
 * Recognises a downloaded installer by its bytes, puts it into a new temporary folder and builds
 * the launch for it. An archive is unpacked there to find the installer inside; the other two
 * formats are written as one file.
 */
#include "update/WindowsInstallerPlan.h"

#include "update/TemporaryFolder.h"
#include "update/ZipInstaller.h"

namespace tovik::update {

std::variant<InstallerLaunch, std::string> prepareWindowsInstaller(std::span<const std::uint8_t> bytes, InstallMode mode,
    const std::vector<std::string>& programArguments, const char* systemRoot)
{
    // Decided before the folder is made, so an unsuitable download leaves nothing on disk.
    const auto format = recogniseInstaller(bytes);
    if (format != InstallerFormat::Zip && format != InstallerFormat::Executable && format != InstallerFormat::CompoundFile)
        return std::string("the download is not an installer format");
    auto folder = makeTemporaryFolder();
    if (auto* failure = std::get_if<std::string>(&folder))
        return *failure;
    const auto& directory = std::get<std::filesystem::path>(folder);

    if (format == InstallerFormat::Zip) {
        auto extracted = extractInstaller(bytes, directory);
        if (auto* failure = std::get_if<std::string>(&extracted))
            return *failure;
        return installerLaunch(std::get<std::filesystem::path>(extracted), mode, programArguments, systemRoot);
    }
    // Only an executable or a compound file gets this far, so the two names cover the cases.
    const auto installer = directory / (format == InstallerFormat::Executable ? "tovik-setup.exe" : "tovik-setup.msi");
    if (auto failure = writeNewFile(installer, bytes))
        return *failure;
    return installerLaunch(installer, mode, programArguments, systemRoot);
}

}
