// Starts an installer that is already on disk exactly as the update service does once the verified
// download is written, with this program's remaining arguments standing for the ones the program
// was started with:
//   start_installer.exe <installer> [program arguments...]
// TOVIK_TEST_SYSTEMROOT, when set, stands for SYSTEMROOT.
#include "update/InstallerStart.h"

#include <windows.h>
#include <shellapi.h>

#include <array>

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back();
    return out;
}

}

int main()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2)
        return 2;
    std::vector<std::string> programArguments;
    for (int i = 2; i < count; ++i)
        programArguments.push_back(utf8(arguments[i]));
    // Wine gives every process it starts its own SYSTEMROOT, so a test that moves the system
    // folder names it here.
    std::array<wchar_t, MAX_PATH> testRoot{};
    if (GetEnvironmentVariableW(L"TOVIK_TEST_SYSTEMROOT", testRoot.data(), MAX_PATH))
        SetEnvironmentVariableW(L"SYSTEMROOT", testRoot.data());
    using namespace tovik::update;
    const auto systemRoot = systemRootFolder();
    startInstaller(installerLaunch(arguments[1], InstallMode::Passive, programArguments, systemRoot ? systemRoot->c_str() : nullptr));
}
