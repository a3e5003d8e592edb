// The update service's installer start and restart through the real shell. The installers are
// real: an NSIS installer built by makensis and a Windows Installer package built by wixl
// (installers/). start_installer.exe does what the service does once a verified installer is on
// disk; restart_program.exe what restart_app does.
#include "LaunchRecord.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <msi.h>

#include <array>

using namespace tovik::windows_tests;

namespace {

// Runs a program to its end; its exit code, or nothing when it could not be started.
std::optional<DWORD> runToEnd(const std::wstring& program, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return code;
}

// A command line split after its program (quoted or not): the program, then what it was given.
std::pair<std::wstring, std::wstring> splitProgram(const std::wstring& commandLine)
{
    const auto end = commandLine.starts_with(L'"') ? commandLine.find(L'"', 1) + 1 : commandLine.find(L' ');
    if (end >= commandLine.size())
        return {commandLine, {}};
    return {commandLine.substr(0, end), commandLine.substr(end + 1)};
}

// Sets an environment variable for the programs started while it lives.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name)
    {
        std::array<wchar_t, 32768> old{};
        if (GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size())))
            old_ = old.data();
        SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

std::optional<std::wstring> userValue(const wchar_t* key, const wchar_t* name)
{
    std::array<wchar_t, 1024> value{};
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value.data());
}

// A copy of a fixture under a new folder of the scratch folder, as the service writes a download.
std::wstring placeInstaller(const ScratchFolder& folder, const std::wstring& subfolder, const std::wstring& fixture,
    const std::wstring& name)
{
    const std::wstring directory = folder.path() + L"\\" + subfolder;
    const std::wstring installer = directory + L"\\" + name;
    if (!CreateDirectoryW(directory.c_str(), nullptr) || !CopyFileW(besideTestProgram(fixture).c_str(), installer.c_str(), TRUE))
        return {};
    return installer;
}

class InstallerStart : public ::testing::Test {
protected:
    ScratchFolder folder;
    const std::wstring starter = besideTestProgram(L"start_installer.exe");
};

}

TEST_F(InstallerStart, AnNsisInstallerReceivesTheUpdateSwitchesThenTheProgramsArguments)
{
    // A folder name with Cyrillic letters and a blank, as under a profile such as "C:\Users\Анна Петрова".
    const auto installer = placeInstaller(folder, L"Обновление Tovik", L"recording-installer.exe", L"tovik-setup.exe");
    ASSERT_FALSE(installer.empty());
    const LaunchRecord record(folder);
    EXPECT_EQ(runToEnd(starter, L"\"" + installer + L"\" --minimized \"two words\" Привет"), 0u);
    const auto commandLine = record.awaitCommandLine();
    ASSERT_TRUE(commandLine) << "the installer never ran";
    const auto [program, arguments] = splitProgram(*commandLine);
    EXPECT_EQ(utf8(program), utf8(L"\"" + installer + L"\""));
    // The program's arguments are joined unquoted, as the installer expects them.
    EXPECT_EQ(utf8(arguments), "/P /R /UPDATE /ARGS --minimized two words Привет");
}

TEST_F(InstallerStart, MsiexecUnderSystemRootGetsThePackageAndTheEscapedLaunchArguments)
{
    // A stand-in msiexec where SYSTEMROOT points (start_installer.cpp) records what the shell handed it.
    const std::wstring root = folder.path() + L"\\Windows";
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\System32").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(besideTestProgram(L"record_launch.exe").c_str(), (root + L"\\System32\\msiexec.exe").c_str(), TRUE));
    const auto package = placeInstaller(folder, L"Обновление", L"test-package.msi", L"tovik-setup.msi");
    ASSERT_FALSE(package.empty());

    const LaunchRecord record(folder);
    {
        const ScopedVariable systemRoot(L"TOVIK_TEST_SYSTEMROOT", root);
        EXPECT_EQ(runToEnd(starter, L"\"" + package + L"\" --flag \"x y\" \"\" plain \"-k=v w\" \"say \\\"hi\\\"\""), 0u);
    }
    const auto commandLine = record.awaitCommandLine();
    ASSERT_TRUE(commandLine) << "msiexec never ran";
    const auto [program, arguments] = splitProgram(*commandLine);
    EXPECT_EQ(utf8(program), utf8(L"\"" + root + L"\\System32\\msiexec.exe\""));
    EXPECT_EQ(utf8(arguments),
        utf8(L"/i " + package + L" /passive /promptrestart AUTOLAUNCHAPP=True "
             L"LAUNCHAPPARGS=\"--flag \"\"x y\"\" \"\"\"\" plain -k=\"\"v w\"\" \"\"say \"\"\"\"hi\"\"\"\"\"\"\""));
}

TEST_F(InstallerStart, WinesMsiexecInstallsThePackageAndReceivesTheLaunchProperties)
{
    constexpr wchar_t kProductCode[] = L"{9B3E6A41-52C7-4D0F-A8E2-1F6C7D2B4E90}";
    constexpr wchar_t kKey[] = L"Software\\TovikTestPackage";
    ASSERT_NE(MsiQueryProductStateW(kProductCode), INSTALLSTATE_DEFAULT) << "installed before the test";
    // A blank in the package's path: the service quotes it, or msiexec would get half a path.
    const auto package = placeInstaller(folder, L"Tovik update", L"test-package.msi", L"tovik-setup.msi");
    ASSERT_FALSE(package.empty());

    // Arguments whose escaping is plain: Wine's msiexec, unlike Windows', reads no doubled quotes
    // inside a property's value (the exact command line is the stand-in's test above).
    EXPECT_EQ(runToEnd(starter, L"\"" + package + L"\" --minimized --lang=ru Привет"), 0u);
    // The product is registered at the very end of the installation.
    ASSERT_TRUE(awaitCondition([&] { return MsiQueryProductStateW(kProductCode) == INSTALLSTATE_DEFAULT; }, std::chrono::seconds(300)))
        << "the package was not installed";
    wchar_t localAppData[MAX_PATH];
    ASSERT_TRUE(GetEnvironmentVariableW(L"LOCALAPPDATA", localAppData, MAX_PATH));
    const std::wstring installed = std::wstring(localAppData) + L"\\TovikTestPackage\\payload.txt";
    EXPECT_NE(GetFileAttributesW(installed.c_str()), INVALID_FILE_ATTRIBUTES) << utf8(installed);
    EXPECT_EQ(utf8(userValue(kKey, L"AutoLaunchApp").value_or(L"(none)")), "True");
    EXPECT_EQ(utf8(userValue(kKey, L"LaunchAppArgs").value_or(L"(none)")), "--minimized --lang=ru Привет");
}

TEST(Restart, StartsTheSameProgramWithTheSameArguments)
{
    const ScratchFolder folder;
    const LaunchRecord record(folder);
    const auto program = besideTestProgram(L"restart_program.exe");
    EXPECT_EQ(runToEnd(program, L"--minimized \"two words\" \"say \\\"hi\\\"\" \"\" \"C:\\my path\\\\\" Привет"), 0u);
    const auto arguments = record.awaitArguments();
    ASSERT_TRUE(arguments) << "the program did not start again";
    const std::vector<std::wstring> expected{program, L"--minimized", L"two words", L"say \"hi\"", L"", L"C:\\my path\\", L"Привет"};
    ASSERT_EQ(arguments->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(utf8(arguments->at(i)), utf8(expected[i])) << i;
}
