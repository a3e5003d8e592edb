#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik::windows_tests {

// The path of a file next to the running test program (helpers and fixtures are built there).
std::wstring besideTestProgram(const std::wstring& name);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::wstring& path() const { return path_; }

private:
    std::wstring path_;
};

// The command line a started program recorded (see RecordCommandLine.h; the test installer does
// the same) in a file of its own: the file's path is handed to programs started from now on
// through TOVIK_LAUNCH_RECORD.
class LaunchRecord {
public:
    explicit LaunchRecord(const ScratchFolder& folder, const std::wstring& name = L"launch.txt");
    ~LaunchRecord();
    const std::wstring& path() const { return path_; }

    // Waits for the record to appear (programs start on their own time); nothing when none
    // appeared within the limit. The generous limit only matters when something is broken.
    std::optional<std::wstring> awaitCommandLine(std::chrono::seconds limit = std::chrono::seconds(120)) const;
    // The same, split the way Windows programs split their command line; [0] is the program.
    std::optional<std::vector<std::wstring>> awaitArguments(std::chrono::seconds limit = std::chrono::seconds(120)) const;

private:
    std::wstring path_;
};

// Waits until the condition holds, polling; false when the limit passed first.
bool awaitCondition(const std::function<bool()>& condition, std::chrono::seconds limit);

// UTF-16 to UTF-8, for readable failure messages.
std::string utf8(const std::wstring& text);

}
