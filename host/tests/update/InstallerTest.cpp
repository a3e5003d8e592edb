/*
 * Checks the way from downloaded bytes to a command that starts an installer. The format is
 * recognised from the first bytes, a zip archive is unpacked to find the installer inside it, and
 * the install mode and the program's own arguments become switches for NSIS or msiexec. The first
 * tests take these steps one by one, and the last runs them together through
 * prepareWindowsInstaller. Results come as variants that hold either the value or a text saying
 * what went wrong.
 */
#include "UpdateFixtures.h"

#include "update/InstallerFormat.h"
#include "update/WindowsInstallerPlan.h"
#include "update/ZipInstaller.h"

#include <gtest/gtest.h>

using namespace tovik::update;
using namespace tovik::testing;

namespace {

// Takes ints so that the tables can list hex values without casts; each is narrowed to a byte.
std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values)
{
    return {values.begin(), values.end()};
}

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

}

TEST(InstallerFormat, RecognisesTheFirstBytes)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        InstallerFormat format;
    };
    // A mark must be complete to count: three bytes of a zip mark or seven of the compound file's
    // eight give Unknown. The "!<arch>" line alone is not enough for a Debian package either, as
    // the row with another member name shows.
    const Case cases[] = {
        {bytesOf({0x50, 0x4B, 0x03, 0x04}), InstallerFormat::Zip},
        {bytesOf({0x50, 0x4B, 0x05, 0x06, 0}), InstallerFormat::Zip},
        {bytesOf({0x50, 0x4B, 0x07, 0x08}), InstallerFormat::Zip},
        {bytesOf({0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04}), InstallerFormat::Zip},
        {bytesOf({0x50, 0x4B, 0x03}), InstallerFormat::Unknown},
        {bytesOf("MZ\x90"), InstallerFormat::Executable},
        {bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0}), InstallerFormat::CompoundFile},
        {bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), InstallerFormat::Unknown},
        {bytesOf(std::string("!<arch>\ndebian-binary   1342943816  0     0     100644  4         `\n2.0\n")), InstallerFormat::DebianPackage},
        {bytesOf(std::string("!<arch>\nother")), InstallerFormat::Unknown},
        {{}, InstallerFormat::Unknown},
        {bytesOf("#!/bin/sh\n"), InstallerFormat::Unknown},
    };
    // The index stands in for a name, since the rows have none, and tells which one failed.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(recogniseInstaller(cases[i].bytes), cases[i].format) << "case " << i;
}

TEST(InstallerCommandLine, NsisSwitchesFollowTheInstallMode)
{
    EXPECT_EQ(joinArguments(nsisArguments(InstallMode::Passive, {})), "/P /R /UPDATE /ARGS");
    EXPECT_EQ(joinArguments(nsisArguments(InstallMode::Quiet, {})), "/S /R /UPDATE /ARGS");
    EXPECT_EQ(joinArguments(nsisArguments(InstallMode::BasicUi, {})), "/UPDATE /ARGS");
    // The program's arguments follow /ARGS just as they were given, the one with a space included,
    // and the extra installer argument comes after them.
    EXPECT_EQ(joinArguments(nsisArguments(InstallMode::Passive, {"--profile", "a b"}, {"/D=x"})), "/P /R /UPDATE /ARGS --profile a b /D=x");
}

// An argument with a space or a quote mark is wrapped in quotes. Where it begins with a dash and
// has an equals sign, only the value is wrapped: -k=v w keeps -k= outside, while k=v w is wrapped
// whole.
TEST(InstallerCommandLine, MsiexecEscapesTheProgramsArguments)
{
    struct Case {
        const char* argument;
        const char* escaped;
    };
    // A quote mark is doubled once for the wrapped argument and again for the quoted LAUNCHAPPARGS
    // value around it, so one becomes four, and each wrapping mark becomes two. For say"hi" that
    // gives two marks, say, four marks, hi, then six: four for the last inner mark and two to
    // close.
    const Case cases[] = {
        {"", "\"\"\"\""},
        {"plain", "plain"},
        {"--flag=value", "--flag=value"},
        {"with space", "\"\"with space\"\""},
        {"say\"hi\"", "\"\"say\"\"\"\"hi\"\"\"\"\"\""},
        {"-k=v w", "-k=\"\"v w\"\""},
        {"-k=\"v\"", "-k=\"\"\"\"\"\"v\"\"\"\"\"\""},
        {"k=v w", "\"\"k=v w\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeMsiLaunchArgument(c.argument), c.escaped) << c.argument;

    EXPECT_EQ(msiexecPath("C:\\Windows"), "C:\\Windows\\System32\\msiexec.exe");
    // Without a Windows folder the bare program name is left for the system to find.
    EXPECT_EQ(msiexecPath(nullptr), "msiexec.exe");
    EXPECT_EQ(joinArguments(msiexecArguments("C:\\Temp\\x\\tovik.msi", InstallMode::Passive, {})),
        "/i C:\\Temp\\x\\tovik.msi /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
    // Extra installer arguments go before AUTOLAUNCHAPP here, unlike with NSIS, where they come
    // last. The program's arguments share one quoted value: a stays bare, b c gets its doubled
    // marks, and the third mark at the end closes the value.
    EXPECT_EQ(joinArguments(msiexecArguments("p.msi", InstallMode::Quiet, {"a", "b c"}, {"EXTRA=1"})),
        "/i p.msi /quiet /promptrestart EXTRA=1 AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"a \"\"b c\"\"\"");
    // Fifteen characters reach just past the switch that belongs to this mode.
    EXPECT_EQ(joinArguments(msiexecArguments("p.msi", InstallMode::BasicUi, {})).substr(0, 15), "/i p.msi /qb+ /");
    // The path stands outside LAUNCHAPPARGS, so its quotes are single and not doubled.
    EXPECT_EQ(joinArguments(msiexecArguments("C:\\Users\\Anna Petrova\\Temp\\x\\tovik.msi", InstallMode::Passive, {})),
        "/i \"C:\\Users\\Anna Petrova\\Temp\\x\\tovik.msi\" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=\"\"");
}

TEST(ZipInstaller, TakesTheFirstExeOrMsiByExactExtension)
{
    ScratchFolder scratch;
    // The msi comes before the exe and lies in a subfolder, so picking it shows that the order in
    // the archive decides, not the kind or the depth.
    const auto archive = zipArchive({{"readme.txt", "hi"}, {"setup/Tovik.msi", "msi"}, {"Tovik.exe", "exe"}});
    const auto extracted = extractInstaller(archive, scratch.path());
    // The text is fetched only when the assertion fails, which is just when the variant holds it.
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(extracted)) << std::get<std::string>(extracted);
    EXPECT_EQ(std::get<std::filesystem::path>(extracted), scratch.path() / "setup" / "Tovik.msi");
    EXPECT_EQ(readText(scratch.path() / "setup" / "Tovik.msi"), "msi");
    // The other entries are unpacked as well, not only the installer.
    EXPECT_EQ(readText(scratch.path() / "readme.txt"), "hi");

    ScratchFolder capitals;
    EXPECT_EQ(std::get<std::string>(extractInstaller(zipArchive({{"SETUP.EXE", "exe"}, {"x.Msi", "m"}}), capitals.path())),
        "no installer in the archive");
}

TEST(ZipInstaller, RefusesAnArchiveWithAnEntryOutsideItsFolder)
{
    // Covers climbing out directly and by way of a subfolder, absolute paths, drive letters with
    // and without a slash, and backslashes, which are refused on every platform the test runs on.
    for (const char* escaping : {"../evil.exe", "setup/../../evil.exe", "/tmp/evil.exe", "C:/evil.exe", "C:evil.exe", "..\\evil.exe"}) {
        ScratchFolder scratch;
        // One level below the scratch folder, so that an entry climbing out by one step would land
        // where the check below looks for it.
        const auto folder = scratch.path() / "inside";
        std::filesystem::create_directory(folder);
        const auto archive = zipArchive({{"Tovik.exe", "exe"}, {escaping, "evil"}});
        const auto extracted = extractInstaller(archive, folder);
        ASSERT_TRUE(std::holds_alternative<std::string>(extracted)) << escaping;
        EXPECT_NE(std::get<std::string>(extracted).find("outside its folder"), std::string::npos);
        // Refused before anything was written, the harmless entry included.
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << escaping;
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "evil.exe")) << escaping;
    }
    // Two dots matter only as a whole path component; inside a name such as a..b.exe they are
    // ordinary characters.
    for (const char* contained : {"a.exe", "dir/a.exe", "dir/./a.exe", "a..b.exe", "..a.exe"})
        EXPECT_TRUE(isContainedEntryName(contained)) << contained;
}

TEST(WindowsInstallerPlan, WritesTheInstallerAndBuildsItsCommandLine)
{
    // The two letters MZ are enough for the bytes to be taken as an executable, so no real
    // installer is needed.
    auto exe = prepareWindowsInstaller(bytesOf("MZ-nsis"), InstallMode::Passive, {"--x"}, "C:\\Windows");
    ASSERT_TRUE(std::holds_alternative<InstallerLaunch>(exe)) << std::get<std::string>(exe);
    const auto& nsis = std::get<InstallerLaunch>(exe);
    EXPECT_EQ(nsis.program.extension(), ".exe");
    EXPECT_EQ(readText(nsis.program), "MZ-nsis");
    EXPECT_EQ(joinArguments(nsis.arguments), "/P /R /UPDATE /ARGS --x");

    std::vector<std::uint8_t> compound = bytesOf({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1});
    auto msi = prepareWindowsInstaller(compound, InstallMode::Passive, {}, "C:\\Windows");
    const auto& windowsInstaller = std::get<InstallerLaunch>(msi);
    // An msi cannot be started by itself: msiexec becomes the program, and the written file moves
    // into the arguments after /i.
    EXPECT_EQ(windowsInstaller.program, "C:\\Windows\\System32\\msiexec.exe");
    EXPECT_EQ(windowsInstaller.arguments.at(0), "/i");
    EXPECT_EQ(std::filesystem::path(windowsInstaller.arguments.at(1)).extension(), ".msi");

    // The archive is unpacked and the exe inside becomes the program under its own name. No
    // Windows folder is needed, as msiexec is not involved.
    auto zipped = prepareWindowsInstaller(zipArchive({{"Tovik.exe", "MZ"}}), InstallMode::Passive, {}, nullptr);
    EXPECT_EQ(std::get<InstallerLaunch>(zipped).program.filename(), "Tovik.exe");

    EXPECT_EQ(std::get<std::string>(prepareWindowsInstaller({}, InstallMode::Passive, {}, nullptr)), "the download is not an installer format");

    for (const auto& launch : {nsis, windowsInstaller, std::get<InstallerLaunch>(zipped)}) {
        const auto installer = launch.program.extension() == ".exe" ? launch.program : std::filesystem::path(launch.arguments.at(1));
        std::filesystem::remove_all(installer.parent_path());
    }
}
