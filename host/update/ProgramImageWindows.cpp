/*
 * Records the program's path and arguments as UTF-8 on Windows and starts it again from them.
 * Windows passes one command line rather than a list, so startProgram quotes each part in a way
 * that splitting it again restores.
 */
#include "update/ProgramImage.h"

#include "update/WideText.h"

#include <windows.h>
#include <shellapi.h>

namespace tovik::update {

namespace {

// One argument quoted the way CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument)
{
    // An empty argument must become a pair of quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: there they are doubled and one more escapes
        // the quote, so one backslash and a quote become three backslashes and a quote.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    // Trailing backslashes are doubled so that the closing quote is not escaped.
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

}

ProgramImage currentProgramImage(int, char**)
{
    ProgramImage image;
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    image.path = narrow(path);
    int count = 0;
    if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            image.arguments.push_back(narrow(arguments[i]));
        LocalFree(arguments);
    }
    return image;
}

bool startProgram(const ProgramImage& image)
{
    std::wstring commandLine = quoted(wide(image.path));
    for (const auto& argument : image.arguments)
        commandLine += L" " + quoted(wide(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::wstring program = wide(image.path);
    // CreateProcessW may write into the command line, hence the mutable buffer.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}
