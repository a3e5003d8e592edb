/*
 * Turns starting with the session on or off by writing or deleting a single desktop entry, and
 * answers whether it is on by reading that same file. Nothing is kept in memory: each call works
 * out the path afresh from the environment, so the file alone holds the state. The entry's text is
 * produced and interpreted by the DesktopEntry functions; the code here finds, reads and replaces
 * the file.
 */
#include "desktop/Autostart.h"

#include "desktop/DesktopEntry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tovik::desktop {

namespace {

// With XDG_CONFIG_HOME=/cfg this gives /cfg/autostart/tovik.desktop; with it unset or empty and
// HOME=/home/a, /home/a/.config/autostart/tovik.desktop.
std::optional<std::filesystem::path> entryPath()
{
    // Relative values are invalid by the base-directory rules and must be ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base;
    if (configHome && configHome[0] == '/')
        base = configHome;
    else if (home && home[0] == '/')
        base = std::filesystem::path(home) / ".config";
    else
        return std::nullopt;
    return base / "autostart" / "tovik.desktop";
}

}

bool autostartEnabled()
{
    const auto path = entryPath();
    if (!path)
        return false;
    std::ifstream file(*path, std::ios::binary);
    if (!file)
        return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return entrySwitchedOn(text);
}

std::optional<std::string> setAutostart(bool on, const std::string& programPath)
{
    const auto path = entryPath();
    if (!path)
        return std::string("neither XDG_CONFIG_HOME nor HOME names a folder");
    std::error_code error;
    if (!on) {
        // A missing file leaves the error code clear, so switching off twice succeeds.
        std::filesystem::remove(*path, error);
        if (error)
            return "could not remove " + path->string() + ": " + error.message();
        return std::nullopt;
    }
    std::filesystem::create_directories(path->parent_path(), error);
    if (error)
        return "could not create " + path->parent_path().string() + ": " + error.message();
    // Written beside it and moved into place, so the session never reads half an entry.
    const auto partial = std::filesystem::path(path->string() + ".partial");
    {
        // The inner block closes the stream before the rename moves the file.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << autostartEntry(programPath);
        if (!file.flush())
            return "could not write " + partial.string();
    }
    std::filesystem::rename(partial, *path, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return "could not write " + path->string();
    }
    return std::nullopt;
}

}
