#include "update/InstallerStart.h"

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

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr, nullptr);
    return result;
}

}

std::optional<std::string> systemRootFolder()
{
    // The wide form: the C runtime's getenv answers in the system's code page.
    const DWORD size = GetEnvironmentVariableW(L"SYSTEMROOT", nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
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
