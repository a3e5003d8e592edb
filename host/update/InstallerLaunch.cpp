#include "update/InstallerLaunch.h"

namespace tovik::update {

namespace {

// Paths and arguments are UTF-8 whatever the system's code page: a profile folder with a Cyrillic
// name must reach msiexec intact.
std::filesystem::path pathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Of(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}

InstallerLaunch installerLaunch(const std::filesystem::path& installer, InstallMode mode,
    const std::vector<std::string>& programArguments, const char* systemRoot)
{
    if (installer.extension() == ".msi")
        return {pathFromUtf8(msiexecPath(systemRoot)), msiexecArguments(utf8Of(installer), mode, programArguments)};
    return {installer, nsisArguments(mode, programArguments)};
}

}
