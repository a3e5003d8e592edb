#pragma once

#include <windows.h>

#include <string>

namespace tovik::windows_tests {

// Writes this program's command line, as UTF-16LE, to the file that TOVIK_LAUNCH_RECORD names. The
// record appears whole (written aside, then renamed), so a test can wait for the file to exist.
// The exit code for the program: 0 when recorded.
inline int recordCommandLine()
{
    wchar_t target[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"TOVIK_LAUNCH_RECORD", target, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    const std::wstring partial = std::wstring(target) + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    const wchar_t* commandLine = GetCommandLineW();
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, commandLine, static_cast<DWORD>(wcslen(commandLine) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    if (!wrote || !MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING))
        return 4;
    return 0;
}

}
