/*
 * Lets a test start a program and read back the command line that program received. A LaunchRecord
 * picks a file in a ScratchFolder and puts its path into this process's environment, which
 * programs started afterwards inherit; the awaiting methods then poll for the file and return its
 * text whole or split into arguments. The environment variable is shared by the whole process: the
 * record built last decides where new programs write, and destroying a record clears it. So build
 * the record before starting the program, and keep the folder alive until the record has been
 * read.
 */
#include "LaunchRecord.h"

#include <windows.h>
#include <shellapi.h>

#include <stdexcept>
#include <thread>

namespace tovik::windows_tests {

std::wstring besideTestProgram(const std::wstring& name)
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    // Keeps the last backslash: "C:\t\a.exe" has it at index 4, so the first 5 characters,
    // "C:\t\", go before the name.
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

ScratchFolder::ScratchFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const std::wstring candidate = std::wstring(temp) + L"tovik-test-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
        // Creation fails when the name already exists, so success means the folder is new and the
        // destructor deletes nothing that was there before. The attempt number separates names
        // made within the same clock tick.
        if (CreateDirectoryW(candidate.c_str(), nullptr))
            path_ = candidate;
    }
    if (path_.empty())
        throw std::runtime_error("no scratch folder");
}

ScratchFolder::~ScratchFolder()
{
    // SHFileOperationW wants a list ending in two zeros.
    std::wstring from = path_ + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // No dialog may appear, since it would hold up an unattended test run.
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
}

LaunchRecord::LaunchRecord(const ScratchFolder& folder, const std::wstring& name) : path_(folder.path() + L"\\" + name)
{
    SetEnvironmentVariableW(L"TOVIK_LAUNCH_RECORD", path_.c_str());
}

LaunchRecord::~LaunchRecord()
{
    SetEnvironmentVariableW(L"TOVIK_LAUNCH_RECORD", nullptr);
}

bool awaitCondition(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    // The condition is tested before the deadline, so it is checked at least once even with a
    // limit of zero.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<std::wstring> LaunchRecord::awaitCommandLine(std::chrono::seconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The pause sits in the loop header so that continue also passes through it.
    for (;; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        // Sharing everything, deletion included, keeps this handle from blocking a program that
        // renames or replaces the record meanwhile.
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, 0, nullptr);
        // Absent, or for a moment still held by the rename that brings it: try again.
        if (file == INVALID_HANDLE_VALUE)
            continue;
        LARGE_INTEGER size{};
        GetFileSizeEx(file, &size);
        // The file size is in bytes and the text has no terminator: 8 bytes give 4 characters.
        std::wstring text(static_cast<std::size_t>(size.QuadPart) / sizeof(wchar_t), L'\0');
        DWORD read = 0;
        const BOOL ok = ReadFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &read, nullptr);
        CloseHandle(file);
        if (ok)
            return text;
    }
}

std::optional<std::vector<std::wstring>> LaunchRecord::awaitArguments(std::chrono::seconds limit) const
{
    const auto commandLine = awaitCommandLine(limit);
    if (!commandLine)
        return std::nullopt;
    int count = 0;
    // The array and its strings are one allocation, so they are copied first and then released
    // with a single LocalFree.
    LPWSTR* split = CommandLineToArgvW(commandLine->c_str(), &count);
    std::vector<std::wstring> arguments(split, split + count);
    LocalFree(split);
    return arguments;
}

std::string utf8(const std::wstring& text)
{
    // The first call only measures. With an explicit length no terminator is counted: "П" gives 2
    // bytes, and empty text gives 0 and an empty result.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

}
