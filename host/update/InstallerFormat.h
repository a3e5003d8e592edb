#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::update {

enum class InstallerFormat {
    Zip,           // an archive holding an .exe or .msi
    Executable,    // "MZ": an NSIS installer
    CompoundFile,  // a Windows Installer package (.msi)
    DebianPackage, // "!<arch>\ndebian-binary": a .deb
    Unknown,
};

// What the downloaded bytes are, by their first bytes.
InstallerFormat recogniseInstaller(std::span<const std::uint8_t> bytes);

enum class InstallMode { BasicUi, Quiet, Passive };

// The NSIS installer's arguments: the mode's switches, "/UPDATE", "/ARGS", the program's own
// arguments (without the program path), then the extra installer arguments.
std::vector<std::string> nsisArguments(InstallMode mode, const std::vector<std::string>& programArguments,
    const std::vector<std::string>& extraArguments = {});

// msiexec's path: SYSTEMROOT\System32\msiexec.exe, or "msiexec.exe" without SYSTEMROOT.
std::string msiexecPath(const char* systemRoot);

// msiexec's arguments for installing `packagePath` and starting the program again afterwards with
// its own arguments.
std::vector<std::string> msiexecArguments(const std::string& packagePath, InstallMode mode,
    const std::vector<std::string>& programArguments, const std::vector<std::string>& extraArguments = {});

// One program argument as LAUNCHAPPARGS carries it.
std::string escapeMsiLaunchArgument(std::string_view argument);

// The arguments as one command-line text: joined by single spaces, unquoted.
std::string joinArguments(const std::vector<std::string>& arguments);

// Whether an archive entry's name stays inside the folder it is extracted into: no absolute path,
// no drive letter, no ".." part.
bool isContainedEntryName(std::string_view name);

}
