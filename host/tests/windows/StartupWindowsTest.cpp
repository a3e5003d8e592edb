// Start-up's Windows layers: the context thread's stack, the call key's random source and the web
// view's data folder.
#include "LaunchRecord.h"
#include "app/ProfileFolder.h"
#include "app/StackThread.h"
#include "bridge/CallKey.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <set>

using namespace tovik;

TEST(StackThread, WorkRunsOnAThreadWithAnEightMebibyteReserve)
{
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    DWORD worker = 0;
    // The lambda fills the locals by reference and they are read right after the call, so the call
    // has to return only once the work is done.
    app::runOnThreadWithStack(app::kContextStackBytes, [&] {
        GetCurrentThreadStackLimits(&low, &high);
        worker = GetCurrentThreadId();
        // More than the main thread's 1 MiB reserve could hold; the compiler probes it page by page.
        volatile char big[4 * 1024 * 1024];
        big[0] = 1;
        // Touching both ends makes the whole array count; volatile keeps the writes from being
        // optimised away.
        big[sizeof big - 1] = big[0];
    });
    EXPECT_NE(worker, GetCurrentThreadId());
    // The limits span the reserved range, not just the committed pages. Had the work not run, both
    // would still be 0 and this would fail, while the thread id check alone would pass.
    EXPECT_GE(high - low, app::kContextStackBytes);
}

TEST(StackThread, AReserveTheSystemCannotGiveFailsWithItsError)
{
    try {
        // 2^46 bytes is 64 TiB. The size_t operand matters, as shifting an int by 46 is undefined.
        app::runOnThreadWithStack(std::size_t{1} << 46, [] { ADD_FAILURE() << "the work ran"; });
        FAIL() << "no error";
    } catch (const app::ThreadStartError& e) {
        EXPECT_STREQ(e.what(), "system error 8");  // ERROR_NOT_ENOUGH_MEMORY
    }
}

TEST(CallKey, DrawnFromTheSystemsRandomSource)
{
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const auto hex = bridge::CallKey::draw().hex();
        EXPECT_EQ(hex.size(), 32u);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(hex);
    }
    // The set drops duplicates, so 8 entries mean 8 different keys. With 32 hex digits, or 128
    // bits, a chance repeat is out of the question.
    EXPECT_EQ(seen.size(), 8u);
}

namespace {

std::wstring knownLocalAppData()
{
    PWSTR folder = nullptr;
    // The shell allocates the path, and the caller frees it with CoTaskMemFree, which accepts
    // null.
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder), S_OK);
    std::wstring path = folder ? folder : L"";
    CoTaskMemFree(folder);
    return path;
}

}

TEST(ProfileFolder, IsTheUsersLocalAppDataFolderWhateverTheEnvironmentSays)
{
    SetEnvironmentVariableW(L"LOCALAPPDATA", L"C:\\elsewhere");
    const auto folder = app::profileFolder();
    // Put back before the first assertion, because a failing ASSERT leaves the test at once and
    // later tests would see the false folder.
    SetEnvironmentVariableW(L"LOCALAPPDATA", knownLocalAppData().c_str());
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, windows_tests::utf8(knownLocalAppData()) + "\\com.tovik.app");
    // Checks the ending independently of the shell's answer, which the line above relies on.
    EXPECT_TRUE(folder->ends_with("\\AppData\\Local\\com.tovik.app")) << *folder;
}

TEST(ProfileFolder, FollowsARedirectedFolderWithANonLatinName)
{
    // Folder redirection, as the shell and group policy record it for the user.
    constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    constexpr wchar_t kLocalAppData[] = L"Local AppData";
    std::wstring original(1024, L'\0');
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(original.size() * sizeof(wchar_t));
    // RRF_NOEXPAND returns the value with variables such as %USERPROFILE% unexpanded. Together
    // with the type and size received here, it can be written back exactly as it was.
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, RRF_RT_ANY | RRF_NOEXPAND, &type,
                  original.data(), &size),
        ERROR_SUCCESS);
    const windows_tests::ScratchFolder scratch;
    const std::wstring redirected = scratch.path() + L"\\Профиль Ёжика";
    ASSERT_TRUE(CreateDirectoryW(redirected.c_str(), nullptr));
    // Registry sizes are in bytes and include the terminating zero, hence the + 1 before
    // multiplying.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, REG_SZ, redirected.c_str(),
                  static_cast<DWORD>((redirected.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
    const auto folder = app::profileFolder();
    // Restored before the folder is asserted, and with EXPECT, so a failure cannot leave the
    // user's folder redirected into a scratch folder that is about to be deleted.
    EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, kLocalAppData, type, original.data(), size), ERROR_SUCCESS);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, windows_tests::utf8(redirected) + "\\com.tovik.app");
}
