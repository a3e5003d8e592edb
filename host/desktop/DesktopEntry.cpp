/*
 * Builds the text of a desktop entry and reads back whether such an entry is switched on. Each
 * part of a command passes through two escaping steps before the parts are joined with spaces into
 * one Exec value, which the autostart entry then embeds. Reading goes line by line and answers at
 * the first key that switches the entry off.
 */
#include "desktop/DesktopEntry.h"

#include "desktop/LaunchRequest.h"

namespace tovik::desktop {

namespace {

// Characters that make an argument need quotes (the desktop entry rules' reserved set).
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// Two passes whose order matters: argument quoting first, then string escapes over its result. For
// example a$b becomes "a\$b" and then "a\\$b", while a single backslash ends up as four. A percent
// sign is not reserved, so 50% becomes 50%% without quotes.
std::string quoted(std::string_view part)
{
    std::string argument;
    // An empty part must become a pair of quotes, or it would vanish between the separating
    // spaces.
    if (part.empty() || part.find_first_of(kReserved) != std::string_view::npos) {
        argument = "\"";
        for (const char c : part) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                argument += '\\';
            argument += c;
        }
        argument += '"';
    } else {
        argument = part;
    }
    // The key's value is a string first: its own escapes apply before the quoting rules, and
    // field codes start with "%".
    std::string value;
    for (const char c : argument) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Dropping a trailing carriage return lets files with CRLF line ends compare equal too.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}

std::string execLine(std::string_view program, const std::vector<std::string>& arguments)
{
    std::string line = quoted(program);
    for (const auto& argument : arguments)
        line += " " + quoted(argument);
    return line;
}

std::string autostartEntry(std::string_view program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tovik\n"
           "Comment=Messenger for small circles of friends\n"
           "Exec=" + execLine(program, {std::string(kMinimizedOption)}) + "\n"
           "Icon=com.tovik.app\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool entrySwitchedOn(std::string_view text)
{
    bool inEntry = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with("[")) {
            // Any other group header ends the entry's own group, so the same keys further down
            // don't count.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const auto key = trimmed(line.substr(0, equals));
        const auto value = trimmed(line.substr(equals + 1));
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    // Text without the group, or with neither key in it, counts as switched on.
    return true;
}

}
