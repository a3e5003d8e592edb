#include "update/Installer.h"

#include "update/WindowsInstallerPlan.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

namespace tovik::update {

namespace {

std::wstring wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

}

std::optional<std::string> installUpdate(std::span<const std::uint8_t> bytes, const InstallRequest& request)
{
    const char* systemRoot = std::getenv("SYSTEMROOT");
    auto plan = prepareWindowsInstaller(bytes, request.mode, request.programArguments, systemRoot);
    if (auto* failure = std::get_if<std::string>(&plan))
        return *failure;
    const auto& launch = std::get<InstallerLaunch>(plan);
    const std::wstring program = launch.program.wstring();
    const std::wstring arguments = wide(joinArguments(launch.arguments));
    // The installer starts the program again when it has finished; this one ends whatever the shell answered.
    ShellExecuteW(nullptr, L"open", program.c_str(), arguments.c_str(), nullptr, SW_SHOW);
    std::exit(0);
}

}
