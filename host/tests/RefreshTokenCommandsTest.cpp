/*
 * Tests the refresh-token commands over the in-memory store, where the record itself can be
 * inspected and failures can be switched on. A token goes in as UTF-8, is kept as UTF-16
 * little-endian bytes and comes back from load as JSON text. The fixture makes a new store for
 * each test, so none depends on another. The last tests cover error texts and memory wiping by
 * themselves.
 */
#include "CredentialCommandTable.h"
#include "credentials/CredentialErrors.h"
#include "credentials/CredentialStoreMemory.h"
#include "credentials/RefreshTokenCommands.h"

#include <gtest/gtest.h>

using namespace tovik::credentials;

namespace {

constexpr std::u16string_view kTarget = u"refresh-token.com.tovik.app";

class RefreshToken : public ::testing::Test {
protected:
    // Gives an empty blob both for no entry and for an empty token; a test that must tell them
    // apart has to ask store.entry as well.
    SecretBytes storedBlob() const
    {
        const auto* entry = store.entry(kTarget);
        return entry ? entry->blob : SecretBytes{};
    }
    // Writes straight to the store, past the encoding and length check of save, which is the way
    // to get a corrupt blob in. Fields other than the name and the blob keep their defaults.
    void plant(SecretBytes blob)
    {
        CredentialRecord record;
        record.targetName = std::u16string(kTarget);
        record.blob = std::move(blob);
        ASSERT_FALSE(store.write(record));
    }

    CredentialStoreMemory store;
    // Holds a reference to the store for its constructor, so store has to be declared first.
    RefreshTokenCommands commands{store};
};

}

TEST_F(RefreshToken, NothingStoredLoadsNullAndClearsTwice)
{
    EXPECT_EQ(commands.load().text, "null");
    EXPECT_EQ(commands.clear().text, "null");
    const auto again = commands.clear();
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.text, "null");
}

TEST_F(RefreshToken, PassesTheTableEveryBackendPasses)
{
    runCredentialCommandTable(store, {[&]() -> std::optional<std::string> {
                                          const auto* entry = store.entry(kTarget);
                                          if (!entry)
                                              return std::nullopt;
                                          return std::string(entry->blob.begin(), entry->blob.end());
                                      },
                                         [&](const std::string& blob) { plant(SecretBytes(blob.begin(), blob.end())); }});
}

TEST_F(RefreshToken, ThreeLettersMakeASixByteBlobInTheWindowsRecord)
{
    ASSERT_TRUE(commands.save("abc").ok);
    EXPECT_EQ(storedBlob(), (SecretBytes{'a', 0, 'b', 0, 'c', 0}));
    // The record's fields are checked before the later save and clear change or remove the entry.
    const auto* entry = store.entry(kTarget);
    EXPECT_EQ(entry->type, kCredTypeGeneric);
    EXPECT_EQ(entry->persist, kCredPersistEnterprise);
    EXPECT_EQ(entry->userName, u"refresh-token");
    EXPECT_EQ(entry->flags, 0u);
    EXPECT_TRUE(entry->targetAlias.empty());
    EXPECT_LE(entry->comment.size(), 256u);
    EXPECT_EQ(commands.load().text, "\"abc\"");
    ASSERT_TRUE(commands.save("second").ok);
    EXPECT_EQ(commands.load().text, "\"second\"");
    ASSERT_TRUE(commands.clear().ok);
    EXPECT_EQ(store.entry(kTarget), nullptr);
}

TEST_F(RefreshToken, EmptyTokenIsStoredAndLoadsAsEmptyText)
{
    ASSERT_TRUE(commands.save("").ok);
    // Without this check the next line would also pass if nothing had been stored.
    ASSERT_NE(store.entry(kTarget), nullptr);
    EXPECT_TRUE(storedBlob().empty());
    EXPECT_EQ(commands.load().text, "\"\"");
}

TEST_F(RefreshToken, LimitIs1280CodeUnitsAndARefusalKeepsTheEntry)
{
    ASSERT_TRUE(commands.save("kept").ok);
    // 1,281 letters make 2,562 bytes. The refusal must come before the write, or "kept" would be
    // lost.
    const auto tooLong = commands.save(std::string(1281, 'x'));
    EXPECT_FALSE(tooLong.ok);
    EXPECT_NE(tooLong.text.find("token"), std::string::npos);
    EXPECT_NE(tooLong.text.find("2560"), std::string::npos);
    EXPECT_EQ(commands.load().text, "\"kept\"");

    // Astral characters count twice: 640 of them are exactly at the limit, one more is over.
    std::string astral;
    for (int i = 0; i < 640; ++i)
        astral += "\xF0\x9F\x98\x80";  // U+1F600
    // 640 pairs are 1,280 code units, so the extra letter makes 1,281. Counting characters instead
    // would give 641 and let it through.
    EXPECT_FALSE(commands.save(astral + "a").ok);
    ASSERT_TRUE(commands.save(astral).ok);
    EXPECT_EQ(storedBlob().size(), 2560u);
    EXPECT_EQ(commands.load().text, "\"" + astral + "\"");

    ASSERT_TRUE(commands.save(std::string(1280, 'y')).ok);
    EXPECT_EQ(storedBlob().size(), 2560u);
}

TEST_F(RefreshToken, AstralAndNonLatinTextRoundTrips)
{
    const std::string token = "\xD1\x82\xD0\xBE\xD0\xBA\xD0\xB5\xD0\xBD-\xF0\x9D\x84\x9E";  // "токен-𝄞"
    ASSERT_TRUE(commands.save(token).ok);
    const auto blob = storedBlob();
    // Five letters and the hyphen take one code unit each and the last character two: 8 units, 16
    // bytes. The pair therefore starts at byte 12.
    ASSERT_EQ(blob.size(), 2u * 8u);
    EXPECT_EQ(blob[12], 0x34);  // U+1D11E as D834 DD1E, little-endian
    EXPECT_EQ(blob[13], 0xD8);
    EXPECT_EQ(blob[14], 0x1E);
    EXPECT_EQ(blob[15], 0xDD);
    EXPECT_EQ(commands.load().text, "\"" + token + "\"");
}

TEST_F(RefreshToken, CorruptEntriesLoadAsNullAndAreReplacedOrRemoved)
{
    plant({'a', 0, 'b'});  // odd length
    EXPECT_EQ(commands.load().text, "null");
    // D800 opens a pair, but the next unit is 0061 and not a low surrogate, so the text cannot be
    // decoded.
    plant({0x00, 0xD8, 'a', 0});  // unpaired high surrogate
    EXPECT_EQ(commands.load().text, "null");
    plant({0x00, 0xDC});  // lone low surrogate
    EXPECT_EQ(commands.load().text, "null");
    ASSERT_TRUE(commands.save("fresh").ok);
    EXPECT_EQ(commands.load().text, "\"fresh\"");
    // One byte cannot be a code unit, yet clear must succeed, as it has no need to read the blob.
    plant({1});
    EXPECT_TRUE(commands.clear().ok);
    EXPECT_EQ(store.entry(kTarget), nullptr);
}

TEST_F(RefreshToken, TextWithQuotesAndControlsComesBackAsValidJson)
{
    ASSERT_TRUE(commands.save("a\"b\\c\n").ok);
    // The raw string shows the answer as sent: the quote, the backslash and the newline are each
    // escaped.
    EXPECT_EQ(commands.load().text, R"("a\"b\\c\n")");
}

TEST_F(RefreshToken, StoreFailuresRejectSaveAndClearButLoadAnswersNull)
{
    // The failure stays on for the calls that follow, until failWith is called again. save and
    // clear report it, while load treats it like a missing token.
    store.failWith(StoreError{kErrorNoSuchLogonSession, "no session bus"});
    const auto saved = commands.save("abc");
    EXPECT_FALSE(saved.ok);
    EXPECT_NE(saved.text.find("cannot be reached"), std::string::npos);
    EXPECT_NE(saved.text.find("ERROR_NO_SUCH_LOGON_SESSION"), std::string::npos);
    EXPECT_NE(saved.text.find("no session bus"), std::string::npos);
    EXPECT_FALSE(commands.clear().ok);
    EXPECT_EQ(commands.load().text, "null");

    // A code without a name of its own is given by number, and the empty detail must not break the
    // text.
    store.failWith(StoreError{5, {}});
    EXPECT_NE(commands.save("abc").text.find("failed: system error 5"), std::string::npos);
    store.failWith(std::nullopt);
    // No save has succeeded in this test, so there is still nothing to load.
    EXPECT_EQ(commands.load().text, "null");
}

TEST(CredentialErrors, TextsNameTheSystemError)
{
    EXPECT_NE(credentialErrorText({kErrorNotFound, {}}).find("no matching entry"), std::string::npos);
    EXPECT_NE(credentialErrorText({kErrorInvalidParameter, {}}).find("ERROR_INVALID_PARAMETER"), std::string::npos);
    EXPECT_NE(credentialErrorText({kErrorInvalidFlags, {}}).find("ERROR_INVALID_FLAGS"), std::string::npos);
    EXPECT_NE(credentialErrorText({kErrorBadUsername, {}}).find("ERROR_BAD_USERNAME"), std::string::npos);
    // An unnamed code must keep its number in the text, or the cause would be lost.
    EXPECT_NE(credentialErrorText({1783, {}}).find("1783"), std::string::npos);
}

TEST(SecretBytes, ReleasedBuffersAreWiped)
{
    // Allocate through the wiping allocator and look at the memory between wipe and free.
    WipingAllocator<unsigned char> allocator;
    unsigned char* p = allocator.allocate(16);
    // Fresh memory may happen to be zero already; filling it with AB first makes the check below
    // depend on the wipe.
    std::fill(p, p + 16, 0xAB);
    tovik::secureWipe(p, 16);
    // The bytes must be read before deallocate, since touching them afterwards is undefined.
    EXPECT_TRUE(std::all_of(p, p + 16, [](unsigned char c) { return c == 0; }));
    allocator.deallocate(p, 16);
}
