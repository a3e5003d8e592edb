#include "desktop/Autostart.h"

#include "desktop/LaunchRequest.h"
#include "update/WideText.h"

#include <windows.h>

namespace tovik::desktop {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kApprovedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr wchar_t kValueName[] = L"Tovik";

std::string failure(const char* what, LSTATUS status)
{
    return std::string(what) + " (system error " + std::to_string(status) + ")";
}

// The startup settings switched the entry off: their mark's first byte is odd.
bool switchedOffByUser()
{
    BYTE mark[12]{};
    DWORD size = sizeof mark;
    if (RegGetValueW(HKEY_CURRENT_USER, kApprovedKey, kValueName, RRF_RT_REG_BINARY, nullptr, mark, &size) != ERROR_SUCCESS)
        return false;
    return size > 0 && (mark[0] & 1) != 0;
}

LSTATUS removeValue(const wchar_t* key)
{
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, kValueName);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

}

bool autostartEnabled()
{
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, nullptr, nullptr);
    return status == ERROR_SUCCESS && !switchedOffByUser();
}

std::optional<std::string> setAutostart(bool on, const std::string& programPath)
{
    if (!on) {
        if (const LSTATUS status = removeValue(kRunKey); status != ERROR_SUCCESS)
            return failure("could not remove the Run entry", status);
        removeValue(kApprovedKey);
        return std::nullopt;
    }
    // Windows paths hold no double quote, so quoting the whole path keeps its spaces together.
    const std::wstring command = L"\"" + update::wide(programPath) + L"\" " + update::wide(std::string(kMinimizedOption));
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kValueName, REG_SZ, command.c_str(),
        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS)
        return failure("could not write the Run entry", status);
    // The user's earlier "off" in the startup settings would keep it from running.
    removeValue(kApprovedKey);
    return std::nullopt;
}

}
