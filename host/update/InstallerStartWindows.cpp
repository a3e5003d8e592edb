/*
 * Reads the Windows folder from the environment and hands an installer to the shell, after which
 * the process exits.
 */
#include "update/InstallerStart.h"

#include "update/WideText.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

namespace tovik::update {

std::optional<std::string> systemRootFolder()
{
    // The wide form: the C runtime's getenv answers in the system's code page.
    const DWORD size = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    // The first call counts the closing null, the second does not: `C:\Windows` gives 11, then 10,
    // so this resize drops the null.
    value.resize(GetEnvironmentVariableW(L"SYSTEMROOT", value.data(), size));
    return narrow(value);
}

void startInstaller(const InstallerLaunch& launch)
{
    const std::wstring program = launch.program.wstring();
    const std::wstring arguments = wide(joinArguments(launch.arguments));
    ShellExecuteW(nullptr, L"open", program.c_str(), arguments.c_str(), nullptr, SW_SHOW);
    std::exit(0);
}

}
