/*
 * Recognises an installer by its leading bytes and builds the argument lists for NSIS and msiexec,
 * without starting a process or touching a file. The two lists carry the program's arguments
 * differently: NSIS gets them as separate entries after "/ARGS", while for msiexec they are
 * escaped one by one, joined and wrapped into a single property. A separate check judges archive
 * entry names by their text alone.
 */
#include "update/InstallerFormat.h"

#include <cstring>

namespace tovik::update {

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix)
{
    // The size is compared first, so memcmp does not read past the end of short or empty input.
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.begin(), prefix.size()) == 0;
}

}

InstallerFormat recogniseInstaller(std::span<const std::uint8_t> bytes)
{
    if (startsWith(bytes, {0x50, 0x4B, 0x03, 0x04}) || startsWith(bytes, {0x50, 0x4B, 0x05, 0x06}) ||
        startsWith(bytes, {0x50, 0x4B, 0x07, 0x08}) || startsWith(bytes, {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04}))
        return InstallerFormat::Zip;
    if (startsWith(bytes, {0x4D, 0x5A}))
        return InstallerFormat::Executable;
    if (startsWith(bytes, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}))
        return InstallerFormat::CompoundFile;
    // An ar archive whose first member is "debian-binary".
    if (startsWith(bytes, {'!', '<', 'a', 'r', 'c', 'h', '>', '\n', 'd', 'e', 'b', 'i', 'a', 'n', '-', 'b', 'i', 'n', 'a', 'r', 'y'}))
        return InstallerFormat::DebianPackage;
    return InstallerFormat::Unknown;
}

std::vector<std::string> nsisArguments(InstallMode mode, const std::vector<std::string>& programArguments,
    const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> arguments;
    switch (mode) {
    // This mode adds no switch, so the list begins with "/UPDATE".
    case InstallMode::BasicUi:
        break;
    case InstallMode::Quiet:
        arguments = {"/S", "/R"};
        break;
    case InstallMode::Passive:
        arguments = {"/P", "/R"};
        break;
    }
    arguments.push_back("/UPDATE");
    arguments.push_back("/ARGS");
    // The order counts, as the program's arguments follow "/ARGS": Quiet with "--tray" gives /S /R
    // /UPDATE /ARGS --tray.
    arguments.insert(arguments.end(), programArguments.begin(), programArguments.end());
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return arguments;
}

std::string msiexecPath(const char* systemRoot)
{
    // Null means that the variable is unset; the bare name then leaves finding the program to the
    // system's search.
    if (!systemRoot)
        return "msiexec.exe";
    return std::string(systemRoot) + "\\System32\\msiexec.exe";
}

// The result is placed inside the quoted LAUNCHAPPARGS value, where two double quotes stand for
// one. An argument's own enclosing quotes are therefore doubled, and an empty argument becomes
// four quotes, which read as an empty pair.
std::string escapeMsiLaunchArgument(std::string_view argument)
{
    if (argument.empty())
        return "\"\"\"\"";
    if (argument.find_first_of(" \"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted;
    for (const char c : argument) {
        // Four quotes become two once the property is read, and two inside a quoted argument mean
        // one literal quote.
        if (c == '"')
            quoted += "\"\"\"\"";
        else
            quoted += c;
    }
    // For an option with a value only the part after the first equals sign is quoted: --dir=a b
    // becomes --dir=""a b"".
    const auto equals = quoted.find('=');
    if (!quoted.empty() && quoted.front() == '-' && equals != std::string::npos)
        return quoted.substr(0, equals + 1) + "\"\"" + quoted.substr(equals + 1) + "\"\"";
    return "\"\"" + quoted + "\"\"";
}

std::vector<std::string> msiexecArguments(const std::string& packagePath, InstallMode mode,
    const std::vector<std::string>& programArguments, const std::vector<std::string>& extraArguments)
{
    // The command line is joined unquoted; a temporary folder under a profile such as
    // C:\Users\Anna Petrova would split the package path, so a path with a blank is quoted
    // (a Windows path cannot hold a double quote).
    const bool blank = packagePath.find_first_of(" \t") != std::string::npos;
    std::vector<std::string> arguments{"/i", blank ? "\"" + packagePath + "\"" : packagePath};
    switch (mode) {
    case InstallMode::BasicUi:
        arguments.push_back("/qb+");
        break;
    case InstallMode::Quiet:
        arguments.push_back("/quiet");
        break;
    case InstallMode::Passive:
        arguments.push_back("/passive");
        break;
    }
    arguments.push_back("/promptrestart");
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    arguments.push_back("AUTOLAUNCHAPP=True");
    std::vector<std::string> escaped;
    for (const auto& argument : programArguments)
        escaped.push_back(escapeMsiLaunchArgument(argument));
    // The outer quotes hold the joined arguments together as one value: "--tray" and "a b" give
    // LAUNCHAPPARGS="--tray ""a b""". Without arguments the value is empty.
    arguments.push_back("LAUNCHAPPARGS=\"" + joinArguments(escaped) + "\"");
    return arguments;
}

std::string joinArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    // The separator goes before each argument but the first, so an empty list gives an empty line.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        line += (i == 0 ? "" : " ") + arguments[i];
    return line;
}

// Both kinds of slash count as separators on every platform, so a name gets the same verdict
// everywhere.
bool isContainedEntryName(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;  // a drive letter, "C:..."
    while (!name.empty()) {
        const auto end = name.find_first_of("/\\");
        const auto part = name.substr(0, end);
        // Whole parts are compared, so "a/..b" passes, while "a/../b" is refused even though it
        // would resolve inside the folder.
        if (part == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        // A name that ends in a slash becomes empty here, which ends the loop and accepts it.
        name.remove_prefix(end + 1);
    }
    return true;
}

}
