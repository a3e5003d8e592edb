// The desktop's Windows layers: the instance channel (a named pipe) and autostart (the Run key).
#include "LaunchRecord.h"
#include "desktop/Autostart.h"
#include "desktop/SingleInstance.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <mutex>

using namespace tovik;
using desktop::SingleInstance;

namespace {

// A channel name of this test's own, so runs and tests never meet.
std::string freshName()
{
    // The process id separates concurrent runs and the tick count separates tests in one run. Each
    // test takes one name and uses it for all its claims.
    return "com.tovik.test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
}

// What later starts handed over, as the channel's thread delivers it.
class Arrivals {
public:
    SingleInstance::Arrived handler()
    {
        // The handler captures this object, so it must outlive the channel that calls it; tests
        // declare it before the claim.
        return [this](std::vector<std::string> arguments) {
            std::lock_guard lock(mutex_);
            arrived_.push_back(std::move(arguments));
            changed_.notify_all();
        };
    }
    std::vector<std::vector<std::string>> await(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // The predicate also covers arrivals that came before the wait began. On a time-out the
        // list is returned as it stands, so the caller's comparison fails and shows what did
        // arrive.
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_.size() >= count; });
        return arrived_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<std::string>> arrived_;
};

// Reads the autostart value straight from the registry, independently of the code under test;
// nothing when it is absent or not a plain string.
std::optional<std::wstring> runValue()
{
    std::wstring value(1024, L'\0');
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Tovik", RRF_RT_REG_SZ, nullptr,
            value.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The returned size is in bytes and counts the terminating null: "abc" gives 8, and 8 / 2 - 1
    // = 3 characters.
    value.resize(size / sizeof(wchar_t) - 1);
    return value;
}

}

TEST(SingleInstance, ALaterStartHandsItsArgumentsToTheRunningCopyAndTheChannelGoesWithIt)
{
    const auto name = freshName();
    Arrivals arrivals;
    auto first = SingleInstance::claim(name, {}, arrivals.handler());
    ASSERT_TRUE(first.channel);
    EXPECT_EQ(first.runningCopy, SingleInstance::RunningCopy::None);

    // A link, non-Latin text with a blank and an empty string: each must arrive as its own
    // element, so neither blanks nor emptiness may blur the boundaries.
    const std::vector<std::string> arguments{"tovik://invite/ABCD2345", "два слова", ""};
    const auto second = SingleInstance::claim(name, arguments, [](auto) { ADD_FAILURE() << "a second channel"; });
    EXPECT_EQ(second.runningCopy, SingleInstance::RunningCopy::TookArguments);
    EXPECT_FALSE(second.channel);
    const auto third = SingleInstance::claim(name, {"--minimized"}, [](auto) {});
    EXPECT_EQ(third.runningCopy, SingleInstance::RunningCopy::TookArguments);
    // Both hand-overs are expected complete and in the order of the claims; the wait is needed
    // because they are delivered on the channel's thread.
    EXPECT_EQ(arrivals.await(2), (std::vector<std::vector<std::string>>{arguments, {"--minimized"}}));

    // Destroying the channel must free the name at once, since the next claim follows without any
    // wait.
    first.channel.reset();
    const auto next = SingleInstance::claim(name, {}, [](auto) {});
    EXPECT_TRUE(next.channel) << "the pipe went with its owner";
}

TEST(SingleInstance, AKilledOwnerLeavesNothingThatBlocksTheNextStart)
{
    const auto name = freshName();
    // The name is plain ASCII, so widening it character by character is enough. The string must be
    // writable because CreateProcessW may modify its command line.
    std::wstring commandLine = L"\"" + windows_tests::besideTestProgram(L"hold_instance.exe") + L"\" " +
        std::wstring(name.begin(), name.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);

    // The holder owns the channel once a claim here finds it.
    Arrivals unused;
    ASSERT_TRUE(windows_tests::awaitCondition([&] {
        // The claim lives only for one poll, so a channel won before the holder is up is released
        // again when the lambda returns.
        const auto claim = SingleInstance::claim(name, {"probe"}, unused.handler());
        return claim.runningCopy == SingleInstance::RunningCopy::TookArguments;
    }, std::chrono::seconds(60)));
    // Termination gives the holder no chance to clean up, which is the case tested. It is also
    // asynchronous, so the wait must come before the next claim.
    TerminateProcess(process.hProcess, 9);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);

    const auto after = SingleInstance::claim(name, {}, [](auto) {});
    EXPECT_TRUE(after.channel);
    EXPECT_EQ(after.runningCopy, SingleInstance::RunningCopy::None);
}

TEST(Autostart, TheRunValueStartsTheProgramMinimizedUnlessTheStartupSettingsSwitchedItOff)
{
    // Clears whatever an earlier run left, so the checks below start from a known state. An empty
    // optional means success; a value would be the error.
    ASSERT_EQ(desktop::setAutostart(false, ""), std::nullopt) << "removing nothing succeeds";
    EXPECT_FALSE(desktop::autostartEnabled());

    const windows_tests::ScratchFolder scratch;
    // The record has to exist before the program is started, because the child inherits the
    // record's path through the environment.
    const windows_tests::LaunchRecord record(scratch);
    // The blank and the Cyrillic letters test both the quoting of the path and its conversion from
    // UTF-8.
    const std::wstring program = scratch.path() + L"\\Мой Tovik\\record_launch.exe";
    ASSERT_TRUE(CreateDirectoryW((scratch.path() + L"\\Мой Tovik").c_str(), nullptr));
    ASSERT_TRUE(CopyFileW(windows_tests::besideTestProgram(L"record_launch.exe").c_str(), program.c_str(), FALSE));
    ASSERT_EQ(desktop::setAutostart(true, windows_tests::utf8(program)), std::nullopt);
    EXPECT_TRUE(desktop::autostartEnabled());
    const auto value = runValue();
    ASSERT_TRUE(value);
    // Without the quotes the command line would break at the blank in the folder name.
    EXPECT_EQ(*value, L"\"" + program + L"\" --minimized");

    // What the session does with the value at sign-in: run it as a command line.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A copy, because CreateProcessW may write into the buffer it is given.
    std::wstring commandLine = *value;
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const auto started = record.awaitArguments();
    ASSERT_TRUE(started);
    // Splitting removes the quotes, so the first element is the bare path.
    EXPECT_EQ(*started, (std::vector<std::wstring>{program, L"--minimized"}));

    // Switched off in the system's startup settings: off here, and on again clears the mark.
    constexpr wchar_t kApproved[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    const BYTE off[12] = {3};
    // Only the mark is written and the Run value stays, so the next check proves that the Run
    // value alone does not count as enabled.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kApproved, L"Tovik", REG_BINARY, off, sizeof off), ERROR_SUCCESS);
    EXPECT_FALSE(desktop::autostartEnabled());
    // The same call as before, now with the mark present: it must clear the mark too, or autostart
    // would still read as off.
    ASSERT_EQ(desktop::setAutostart(true, windows_tests::utf8(program)), std::nullopt);
    EXPECT_TRUE(desktop::autostartEnabled());

    // Switching off removes the value itself, which also leaves no entry of the scratch program
    // behind once its folder is gone.
    ASSERT_EQ(desktop::setAutostart(false, ""), std::nullopt);
    EXPECT_FALSE(runValue());
    EXPECT_FALSE(desktop::autostartEnabled());
}
