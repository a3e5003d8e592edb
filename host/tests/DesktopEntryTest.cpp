/*
 * Checks how a program path and its arguments become the Exec line of a desktop entry, how an
 * entry's text is read as on or off, and how the autostart file comes and goes with the setting.
 * The first two tests work on strings alone. The last one touches the file system: it points
 * XDG_CONFIG_HOME, and later HOME, at a temporary directory and sets both again before it ends,
 * because the environment is shared by the whole process.
 */
#include "desktop/Autostart.h"
#include "desktop/DesktopEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tovik::desktop;

TEST(DesktopEntry, ExecLineQuotesAndEscapesWhatTheDesktopWouldReadOtherwise)
{
    EXPECT_EQ(execLine("/usr/bin/tovik", {"--minimized"}), "/usr/bin/tovik --minimized");
    EXPECT_EQ(execLine("/opt/My Apps/tovik", {}), "\"/opt/My Apps/tovik\"");
    // Inside quotes ", `, $ and \ take a backslash, and the string value doubles every backslash.
    EXPECT_EQ(execLine("/home/a\"b/$HOME/`x`/c\\d/tovik", {}), "\"/home/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`/c\\\\\\\\d/tovik\"");
    // A field code would be replaced by the desktop: a literal % is doubled.
    EXPECT_EQ(execLine("/srv/100%/tovik", {"%u"}), "/srv/100%%/tovik %%u");
    // An empty argument is written as a pair of quotes, or it would vanish between the spaces.
    EXPECT_EQ(execLine("/usr/bin/tovik", {""}), "/usr/bin/tovik \"\"");
}

TEST(DesktopEntry, AnEntryIsOnUnlessTheDesktopSwitchedItOff)
{
    EXPECT_TRUE(entrySwitchedOn(autostartEntry("/usr/bin/tovik")));
    // Only the [Desktop Entry] group counts, so Hidden=true under another heading leaves the entry
    // on.
    EXPECT_TRUE(entrySwitchedOn("[Desktop Entry]\nExec=tovik\n[Other Group]\nHidden=true\n"));
    // Spaces around the equals sign and a carriage return before the line feed do not hide the
    // value.
    EXPECT_FALSE(entrySwitchedOn("[Desktop Entry]\nExec=tovik\nHidden = true\r\n"));
    EXPECT_FALSE(entrySwitchedOn("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n"));
    EXPECT_TRUE(entrySwitchedOn("[Desktop Entry]\nHidden=false\n"));
}

TEST(Autostart, TheEntryAppearsAndGoesWithTheSettingAndStartsTheProgramMinimized)
{
    // The process id keeps runs at the same time apart; whatever an earlier process with the same
    // id left is removed first.
    const auto home = std::filesystem::temp_directory_path() / ("tovik-autostart-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the text that getenv points to. Later on,
    // saved is only tested for null.
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    const auto entry = home / "config" / "autostart" / "tovik.desktop";

    EXPECT_FALSE(autostartEnabled());
    EXPECT_EQ(setAutostart(false, "/usr/bin/tovik"), std::nullopt) << "removing nothing succeeds";
    EXPECT_EQ(setAutostart(true, "/opt/Tovik Beta/tovik"), std::nullopt);
    EXPECT_TRUE(autostartEnabled());
    std::ifstream file(entry);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nExec=\"/opt/Tovik Beta/tovik\" --minimized\n"), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;

    // Switched off by the desktop's own startup settings: off here too, and on again rewrites it.
    std::ofstream(entry, std::ios::app) << "Hidden=true\n";
    // The temporary stream above closes at the end of its statement, so the added line is written
    // out before the entry is read.
    EXPECT_FALSE(autostartEnabled());
    EXPECT_EQ(setAutostart(true, "/usr/bin/tovik"), std::nullopt);
    EXPECT_TRUE(autostartEnabled());

    EXPECT_EQ(setAutostart(false, "/usr/bin/tovik"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(autostartEnabled());

    // A relative XDG_CONFIG_HOME is ignored for ~/.config.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* realHome = std::getenv("HOME");
    const std::string homeBefore = realHome ? realHome : "";
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(setAutostart(true, "/usr/bin/tovik"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(home / ".config" / "autostart" / "tovik.desktop"));
    ::setenv("HOME", homeBefore.c_str(), 1);

    // A variable that was unset must be unset again: an empty value is not the same state.
    if (saved)
        ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(home);
}
