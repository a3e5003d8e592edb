// The external opener through the real shell: the launch recorder is registered as the handler of
// the four schemes (in the test run's private Wine prefix), so whatever ShellExecuteW starts for an
// address shows up in a record.
#include "LaunchRecord.h"
#include "bridge/ExternalOpener.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace tovik;
using namespace tovik::windows_tests;

namespace {

class ExternalOpener : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::wstring command = L"\"" + besideTestProgram(L"record_launch.exe") + L"\" \"%1\"";
        for (const wchar_t* scheme : {L"http", L"https", L"mailto", L"tel"}) {
            const std::wstring key = std::wstring(scheme) + L"\\shell\\open\\command";
            ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, command.c_str(),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
            // A DDE conversation, where one is registered, would go to the old handler instead.
            RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(scheme) + L"\\shell\\open\\ddeexec").c_str());
        }
    }

    ScratchFolder folder;
};

}

TEST_F(ExternalOpener, WebMailAndPhoneAddressesReachTheSchemesHandlerUnchanged)
{
    struct Case {
        const char* address;
        const wchar_t* received;
    };
    const Case cases[] = {
        {"https://example.com/a?b=1&c=%20#part", L"https://example.com/a?b=1&c=%20#part"},
        {"http://example.com", L"http://example.com"},
        {"HTTPS://EXAMPLE.COM/", L"HTTPS://EXAMPLE.COM/"},
        // Non-Latin text travels encoded (raw non-ASCII is refused: it can hide direction marks).
        {"https://xn--e1afmkfd.xn--p1ai/", L"https://xn--e1afmkfd.xn--p1ai/"},
        {"mailto:friend@example.com?subject=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82",
            L"mailto:friend@example.com?subject=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82"},
        {"tel:+79000000000", L"tel:+79000000000"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const LaunchRecord record(folder, L"launch-" + std::to_wstring(n++) + L".txt");
        const auto failure = bridge::openExternally(c.address);
        ASSERT_FALSE(failure) << *failure;
        const auto arguments = record.awaitArguments();
        ASSERT_TRUE(arguments) << "the handler never ran";
        ASSERT_EQ(arguments->size(), 2u);
        EXPECT_EQ(utf8(arguments->at(1)), utf8(c.received));
    }
}

TEST_F(ExternalOpener, OtherAddressesStartNothing)
{
    const LaunchRecord record(folder);
    for (const char* address : {"file:///C:/windows/win.ini", "C:\\windows\\system32\\notepad.exe", "javascript:alert(1)",
             "ms-settings:privacy", "https://example.com/\"a b\"", "https://bad\xFF.example",
             "https://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.\xD1\x80\xD1\x84/", "mailto:a@example.com?attach=/etc/passwd"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(bridge::openExternally(address));
    }
    // The sentinel starts last: by the time its record exists, a handler started for any address
    // above would have written its own.
    const LaunchRecord sentinel(folder, L"sentinel.txt");
    ASSERT_FALSE(bridge::openExternally("tel:0"));
    ASSERT_TRUE(sentinel.awaitCommandLine());
    EXPECT_EQ(GetFileAttributesW(record.path().c_str()), INVALID_FILE_ATTRIBUTES);
}
