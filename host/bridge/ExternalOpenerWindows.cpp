// The shell's handler for a scheme. Built only for Windows.
#include "bridge/ExternalOpener.h"

#include "bridge/ExternalLinks.h"

#include <windows.h>
#include <shellapi.h>

namespace tovik::bridge {

namespace {

std::optional<std::wstring> toWide(std::string_view utf8)
{
    const auto length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, out.data(), size);
    return out;
}

}

std::optional<std::string> openExternally(std::string_view address)
{
    if (!opensExternally(address))
        return "only http, https, mailto and tel addresses may be opened";
    const auto wide = toWide(address);
    if (!wide)
        return "the address is not valid UTF-8";
    // The handler registered for the scheme starts as its own process. Values up to 32 are errors.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide->c_str(), nullptr, nullptr, SW_SHOW));
    if (result <= 32)
        return "no handler opened " + std::string(address) + " (ShellExecuteW error " + std::to_string(result) + ")";
    return std::nullopt;
}

}
