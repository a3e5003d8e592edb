// The local application-data folder from the shell's known-folder API. Built only for Windows.
#include "app/ProfileFolder.h"

#include "app/AppIdentity.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace tovik::app {

namespace {

// Strict: a folder name that is not valid UTF-16 cannot be carried as UTF-8 and is not guessed at.
std::optional<std::string> toUtf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();  // the terminator
    return out;
}

}

std::optional<std::string> profileFolder()
{
    // The folder as the user's profile defines it (redirection included); the LOCALAPPDATA
    // variable is only a copy of it that any parent process may have changed.
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
    std::optional<std::string> base;
    if (SUCCEEDED(result))
        base = toUtf8(folder);
    CoTaskMemFree(folder);  // the API allocates even on some failures
    if (!base)
        return std::nullopt;
    if (base->back() != '\\')
        *base += '\\';
    return *base + std::string(kAppIdentifier);
}

}
