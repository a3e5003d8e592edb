// Runs under with-keyring.sh: a private session bus with gnome-keyring's Secret Service.
#include "CredentialCommandTable.h"
#include "credentials/CredentialStore.h"
#include "credentials/RefreshTokenCommands.h"
#include "credentials/Utf16.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

using namespace tovik::credentials;

namespace {

constexpr std::u16string_view kTarget = u"refresh-token.com.tovik.app";

// Returns what the shell command writes to standard output. If the pipe cannot be opened the
// result is empty, so a failed start shows up as a mismatch in the caller.
std::string run(const std::string& command)
{
    std::string out;
    // pclose as the deleter closes the pipe on every way out, and unique_ptr does not call it for
    // null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 256> buffer{};
    // fgets takes at most 255 characters a turn; a longer line is simply joined over several
    // turns.
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

class Keyring : public ::testing::Test {
protected:
    // Items outlive a test because the daemon holds them, so each test starts by removing what an
    // earlier one left.
    void SetUp() override { commands.clear(); }
    // Must stay above commands: members are initialised in order of declaration, and commands is
    // built from *store.
    std::unique_ptr<CredentialStore> store = openSystemCredentialStore();
    RefreshTokenCommands commands{*store};
};

}

TEST_F(Keyring, CommandsRoundTripThroughTheDaemon)
{
    EXPECT_EQ(commands.load().text, "null");
    EXPECT_EQ(commands.clear().text, "null");
    EXPECT_EQ(commands.clear().text, "null");
    ASSERT_EQ(commands.save("abc").text, "null");
    SecretBytes blob;
    // read answers an error or nothing, so false means success here and below.
    ASSERT_FALSE(store->read(kTarget, kCredTypeGeneric, blob));
    EXPECT_EQ(blob, (SecretBytes{'a', 0, 'b', 0, 'c', 0}));
    EXPECT_EQ(commands.load().text, "\"abc\"");
    ASSERT_TRUE(commands.save("\xF0\x9F\x98\x80-second").ok);
    EXPECT_EQ(commands.load().text, "\"\xF0\x9F\x98\x80-second\"");
    ASSERT_EQ(commands.clear().text, "null");
    EXPECT_EQ(commands.load().text, "null");
    // Goes past the commands to the store, since load's null alone would not prove that the item
    // is gone.
    EXPECT_EQ(store->read(kTarget, kCredTypeGeneric, blob)->code, kErrorNotFound);
    EXPECT_EQ(store->remove(kTarget, kCredTypeGeneric)->code, kErrorNotFound);
}

TEST_F(Keyring, PassesTheTableEveryBackendPasses)
{
    runCredentialCommandTable(*store, {[&]() -> std::optional<std::string> {
                                           SecretBytes blob;
                                           // Any read error counts as no entry, so a broken
                                           // connection would appear in the table as "(no entry)".
                                           if (store->read(kTarget, kCredTypeGeneric, blob))
                                               return std::nullopt;
                                           return std::string(blob.begin(), blob.end());
                                       },
                                          [&](const std::string& blob) {
                                              // The same item another build of the program would write.
                                              CredentialRecord record;
                                              record.targetName = std::u16string(kTarget);
                                              record.userName = u"refresh-token";
                                              record.blob.assign(blob.begin(), blob.end());
                                              // ASSERT leaves only this lambda, which must
                                              // therefore return void; the table goes on and its
                                              // own checks fail next.
                                              ASSERT_FALSE(store->write(record));
                                          }});
}

TEST_F(Keyring, EmptyAndLongestTokensKeepTheirBytes)
{
    ASSERT_TRUE(commands.save("").ok);
    EXPECT_EQ(commands.load().text, "\"\"");
    const std::string longest(1280, 'z');
    ASSERT_TRUE(commands.save(longest).ok);
    EXPECT_EQ(commands.load().text, "\"" + longest + "\"");
    // 1,281 letters would need 2,562 bytes, two over the limit, and the longest token must survive
    // the refusal.
    EXPECT_FALSE(commands.save(longest + "z").ok);
    EXPECT_EQ(commands.load().text, "\"" + longest + "\"");
}

TEST_F(Keyring, ASecondSaveReplacesTheItemInsteadOfAddingOne)
{
    ASSERT_TRUE(commands.save("one").ok);
    ASSERT_TRUE(commands.save("two").ok);
    // Counts the lines that open with "[/", the heading secret-tool prints for each item, so
    // attributes and secrets are not counted. A save that added an item would give 2.
    const auto items = run("secret-tool search --all xdg:schema com.tovik.app.Credential 2>&1 | grep -c '^\\[/'");
    EXPECT_EQ(items, "1\n");
    EXPECT_EQ(commands.load().text, "\"two\"");
}

TEST_F(Keyring, AnOddBlobWrittenByAnotherProgramReadsAsNullAndIsRemovedByClear)
{
    // secret-tool stores exactly the bytes it is given: three bytes cannot be UTF-16.
    const auto status = std::system("printf %s abc | secret-tool store --label=foreign xdg:schema com.tovik.app.Credential "
                                    "target refresh-token.com.tovik.app type 1 user refresh-token");
    // The status of a pipeline is that of its last command, so this checks secret-tool and not
    // printf.
    ASSERT_EQ(status, 0);
    SecretBytes blob;
    ASSERT_FALSE(store->read(kTarget, kCredTypeGeneric, blob));
    EXPECT_EQ(blob.size(), 3u);
    EXPECT_EQ(commands.load().text, "null");
    // clear has to remove the item without decoding it first, or an unreadable blob could never be
    // got rid of.
    EXPECT_EQ(commands.clear().text, "null");
    EXPECT_EQ(store->read(kTarget, kCredTypeGeneric, blob)->code, kErrorNotFound);
}
