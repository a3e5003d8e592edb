// The credential store's Windows backend against the Credential Manager itself. Entries are read
// back and planted with the credential functions directly, around the backend.
#include "CredentialCommandTable.h"
#include "credentials/CredentialErrors.h"
#include "credentials/RefreshTokenCommands.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

using namespace tovik::credentials;

namespace {

// Has to match the name under which RefreshTokenCommands saves its entry, since the raw helpers
// and the clean-up look there for what the commands wrote.
constexpr wchar_t kTarget[] = L"refresh-token.com.tovik.app";

// Owns copies of the CREDENTIALW fields the tests check, so it stays valid after CredFree. The
// blob holds plain bytes and may contain zeros.
struct RawEntry {
    DWORD type;
    DWORD persist;
    std::wstring userName;
    std::wstring comment;
    std::wstring targetAlias;
    std::string blob;
};

// The string members of a CREDENTIALW may be null, and a std::wstring must not be built from null.
// An absent field and an empty one therefore look the same to the tests.
std::wstring text(const wchar_t* field)
{
    return field ? field : L"";
}

std::optional<RawEntry> readRaw()
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    // The blob is counted, not zero-terminated, so its size has to be passed along. Everything is
    // copied here because CredFree releases the strings and the blob with the structure.
    RawEntry entry{credential->Type, credential->Persist, text(credential->UserName), text(credential->Comment),
        text(credential->TargetAlias),
        std::string(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize)};
    CredFree(credential);
    return entry;
}

// As another program (or another build of this one) would write the entry.
void plantRaw(const std::string& blob)
{
    // CREDENTIALW takes non-const pointers, hence local copies of the blob and the target name,
    // which live until CredWriteW returns.
    std::string bytes = blob;
    std::wstring target = kTarget;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    credential.CredentialBlob = bytes.empty() ? nullptr : reinterpret_cast<LPBYTE>(bytes.data());
    // Differs from the enterprise persistence expected of the backend's own entries, so the
    // backend also meets an entry it would not have written that way.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&credential, 0)) << GetLastError();
}

class CredentialManager : public ::testing::Test {
protected:
    // The result is ignored: with no entry left behind, the deletion fails, and that is the wanted
    // state. Clearing before as well as after keeps an aborted run from affecting the next one.
    void SetUp() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }
    void TearDown() override { CredDeleteW(kTarget, CRED_TYPE_GENERIC, 0); }

    // Must stay declared before commands, which is initialised from *store.
    std::unique_ptr<CredentialStore> store = openSystemCredentialStore();
    RefreshTokenCommands commands{*store};
};

}

TEST_F(CredentialManager, PassesTheTableEveryBackendPasses)
{
    runCredentialCommandTable(*store, {[] () -> std::optional<std::string> {
                                           const auto entry = readRaw();
                                           return entry ? std::optional(entry->blob) : std::nullopt;
                                       },
                                          plantRaw});
}

TEST_F(CredentialManager, TheEntryIsAGenericCredentialWithTheFixedFields)
{
    ASSERT_EQ(commands.save("abc").text, "null");
    const auto entry = readRaw();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(entry->persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(entry->userName, L"refresh-token");
    EXPECT_TRUE(entry->targetAlias.empty());
    EXPECT_FALSE(entry->comment.empty());
    EXPECT_LE(entry->comment.size(), 256u);
    // The length is given because the literal contains zeros; without it the string would end
    // after "a". Three characters at two bytes each, low byte first, make 6 bytes.
    EXPECT_EQ(entry->blob, std::string("a\0b\0c\0", 6));
    // Found by TargetName and type alone: a domain credential of the same name is another entry.
    PCREDENTIALW other = nullptr;
    EXPECT_FALSE(CredReadW(kTarget, CRED_TYPE_DOMAIN_PASSWORD, 0, &other));
}

TEST_F(CredentialManager, SystemErrorsReachTheRejectionTexts)
{
    SecretBytes blob;
    // A returned status means failure, an empty one success. SetUp has removed the entry, so both
    // reading and removing must report that it is not there.
    const auto missing = store->read(u"refresh-token.com.tovik.app", kCredTypeGeneric, blob);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, kErrorNotFound);
    const auto nothingToDelete = store->remove(u"refresh-token.com.tovik.app", kCredTypeGeneric);
    ASSERT_TRUE(nothingToDelete);
    EXPECT_EQ(nothingToDelete->code, kErrorNotFound);
    EXPECT_EQ(credentialErrorText(*nothingToDelete), "no matching entry found in the credential store");

    // A type the Credential Manager does not know: its own error code, through each operation.
    CredentialRecord unknownType;
    unknownType.targetName = u"tovik-test";
    unknownType.type = 99;
    // Writing and reading use type 99, removal type 0. The separate target name keeps these calls
    // away from the token's entry.
    const StoreStatus refusals[] = {
        store->write(unknownType),
        store->read(u"tovik-test", 99, blob),
        store->remove(u"tovik-test", 0),
    };
    for (const auto& error : refusals) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, kErrorInvalidParameter);
        EXPECT_EQ(credentialErrorText(*error), "the credential store failed: system error ERROR_INVALID_PARAMETER");
    }
}
