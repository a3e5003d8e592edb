/*
 * Checks minisign verification of bytes in memory and of a file, the recognition of the
 * development key and the strictness of the base64 reader. MinisignKeys signs files in a scratch
 * folder, and withLine() swaps single lines of a signature to reach one refusal at a time.
 * verifyMinisign answers nothing on success and a reason otherwise, while verifyMinisignFile
 * answers either the signed comment or the reason. The reasons are compared word for word, so a
 * refusal for the wrong cause fails the test too.
 */
#include "UpdateFixtures.h"

#include "update/DevelopmentKey.h"
#include "update/Minisign.h"

#include <gtest/gtest.h>

using namespace tovik::update;
using namespace tovik::testing;

namespace {

// Replaces one line of a base64-encoded signature file and encodes it again.
std::string withLine(const std::string& signatureBase64, std::size_t lineIndex, const std::string& line)
{
    const auto decoded = decodeBase64(signatureBase64).value();
    std::string text(decoded.begin(), decoded.end());
    // Lines count from 0. For "a\nb\nc\n" and index 1, start is 2 and end is 3, so the result is
    // "a\n", the new line and "\nc\n".
    std::size_t start = 0;
    for (std::size_t i = 0; i < lineIndex; ++i)
        start = text.find('\n', start) + 1;
    // The replaced line must end in a newline: without one end is npos and substr throws.
    const auto end = text.find('\n', start);
    return base64(text.substr(0, start) + line + text.substr(end));
}

class MinisignVerify : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = scratch.path() / "tovik_0.2.0_amd64.deb";
        // Long enough that the byte changed at 68'000 below lies inside the file.
        writeBytes(package, std::vector<std::uint8_t>(70'000, 0x42));
    }
    std::vector<std::uint8_t> bytes() const { return readBytes(package); }

    // Declared before keys, whose initialiser needs its path.
    ScratchFolder scratch;
    MinisignKeys keys{scratch.path(), "publisher"};
    std::filesystem::path package;
};

}

TEST_F(MinisignVerify, AcceptsPreHashedAndLegacySignaturesOfTheTool)
{
    EXPECT_EQ(verifyMinisign(bytes(), keys.sign(package), keys.publicKeyBase64()), std::nullopt);
    EXPECT_EQ(verifyMinisign(bytes(), keys.sign(package, true), keys.publicKeyBase64()), std::nullopt);
    EXPECT_EQ(verifyMinisign(bytes(), keys.sign(package, false, "timestamp:1 file:tovik_0.2.0_amd64.deb"), keys.publicKeyBase64()), std::nullopt);
}

TEST_F(MinisignVerify, VerifiesAFileAsItsBytesAndAnswersTheSignedComment)
{
    const auto comment = "tovik 0.2.0 tovik_0.2.0_amd64.deb";
    for (const bool legacy : {false, true}) {
        const auto signature = keys.sign(package, legacy, comment);
        const auto verified = verifyMinisignFile(package, signature, keys.publicKeyBase64());
        // The text after << is evaluated only when the assertion fails, so std::get<std::string>
        // is not reached while the variant holds the verified result.
        ASSERT_TRUE(std::holds_alternative<MinisignVerified>(verified)) << legacy << ": " << std::get<std::string>(verified);
        EXPECT_EQ(std::get<MinisignVerified>(verified).trustedComment, comment) << legacy;

        // Past the first block the file is read in.
        auto changed = bytes();
        // Flips one bit, 0x42 to 0x43, and leaves the length as it was.
        changed[68'000] ^= 0x01;
        const auto changedFile = scratch.path() / "changed.deb";
        writeBytes(changedFile, changed);
        EXPECT_EQ(std::get<std::string>(verifyMinisignFile(changedFile, signature, keys.publicKeyBase64())), "the signature does not verify")
            << legacy;
        MinisignKeys other(scratch.path(), "other");
        EXPECT_EQ(std::get<std::string>(verifyMinisignFile(package, signature, other.publicKeyBase64())),
            "the signature was made with another key") << legacy;
    }
    // A file that cannot be read has a reason of its own, apart from a signature that does not
    // match.
    EXPECT_EQ(std::get<std::string>(verifyMinisignFile(scratch.path() / "missing.deb", keys.sign(package), keys.publicKeyBase64())),
        "could not read " + (scratch.path() / "missing.deb").string());
}

TEST_F(MinisignVerify, RefusesAnotherKeyAChangedFileAChangedCommentAndBadText)
{
    const auto signature = keys.sign(package);
    const auto legacy = keys.sign(package, true);

    MinisignKeys other(scratch.path(), "other");
    EXPECT_EQ(verifyMinisign(bytes(), signature, other.publicKeyBase64()), "the signature was made with another key");
    // The other key's id stamped on: the key ids match, the signature still does not.
    const auto otherSigned = other.sign(package);
    // The second line of the signature file without its newline, since withLine() keeps the
    // newline of the line it replaces.
    const auto ourKeyLine = [&] {
        const auto text = decodeBase64(signature).value();
        const std::string file(text.begin(), text.end());
        const auto start = file.find('\n') + 1;
        return file.substr(start, file.find('\n', start) - start);
    }();
    EXPECT_EQ(verifyMinisign(bytes(), withLine(otherSigned, 1, ourKeyLine), other.publicKeyBase64()), "the signature was made with another key");

    auto changed = bytes();
    // One changed bit has to fail both the pre-hashed and the legacy signature.
    changed[12'345] ^= 0x01;
    EXPECT_EQ(verifyMinisign(changed, signature, keys.publicKeyBase64()), "the signature does not verify");
    EXPECT_EQ(verifyMinisign(changed, legacy, keys.publicKeyBase64()), "the signature does not verify");

    // The file and its signature line are untouched here, so the refusal can only come from the
    // second signature, the one that covers the comment.
    EXPECT_EQ(verifyMinisign(bytes(), withLine(signature, 2, "trusted comment: timestamp:0 file:other"), keys.publicKeyBase64()),
        "the trusted comment's signature does not verify");

    // From here the input breaks one layer further in each time: the outer base64, the shape of
    // the file, the signature line, and last the public key.
    EXPECT_EQ(verifyMinisign(bytes(), "not base64 at all!", keys.publicKeyBase64()), "the signature is not base64");
    EXPECT_EQ(verifyMinisign(bytes(), base64("untrusted comment: x\nnot a signature\n"), keys.publicKeyBase64()),
        "the signature is not a minisign signature file");
    // The replacement line is well-formed base64 but stands for two bytes only, far too few for a
    // signature.
    EXPECT_EQ(verifyMinisign(bytes(), withLine(signature, 1, "RWQ="), keys.publicKeyBase64()),
        "the signature line is not a base64 minisign signature");
    EXPECT_EQ(verifyMinisign(bytes(), signature, "%%%"), "the update public key is not base64");
}

TEST(MinisignKeyFiles, TheDevelopmentKeyIsTheTestBuildsDefaultAndKnownByItsKey)
{
    const std::filesystem::path fixtures = TOVIK_UPDATE_FIXTURES;
    ScratchFolder scratch;
    const auto file = scratch.path() / "payload";
    writeBytes(file, {1, 2, 3});
    MinisignKeys development(scratch.path(), "unused");
    // Both paths now point at the fixtures, so publicKeyBase64() and sign() work with the
    // development key and not with the pair named above.
    development.publicKey = fixtures / "development-update-key.pub";
    development.secretKey = fixtures / "development-update-key.SECRET-DEVELOPMENT-ONLY.key";
    EXPECT_EQ(development.publicKeyBase64(), TOVIK_DEFAULT_UPDATE_PUBLIC_KEY);
    EXPECT_EQ(verifyMinisign(readBytes(file), development.sign(file), TOVIK_DEFAULT_UPDATE_PUBLIC_KEY), std::nullopt);

    // Known by its key, whatever its comment line says; any other key, or none, is not it.
    const auto keyFile = readText(development.publicKey);
    // Everything from the first newline on is kept, so only the comment differs from the real key
    // file.
    const auto renamed = base64("untrusted comment: the publisher's key" + keyFile.substr(keyFile.find('\n')));
    EXPECT_TRUE(isDevelopmentKey(TOVIK_DEFAULT_UPDATE_PUBLIC_KEY));
    EXPECT_TRUE(isDevelopmentKey(renamed));
    MinisignKeys fresh(scratch.path(), "fresh");
    for (const std::string other : {fresh.publicKeyBase64(), std::string(""), std::string("%%%")})
        EXPECT_FALSE(isDevelopmentKey(other)) << other;
}

TEST(MinisignBase64, ReadsOnlyCanonicalStandardBase64)
{
    // The refused forms below differ from this one in small ways: a padding sign missing, a space,
    // a sign of the URL alphabet, a newline at the end. In QUJDRB== the last digit is 1 where A is
    // 0, which sets a bit that belongs to no byte; a lenient reader would take both texts for the
    // same four bytes.
    EXPECT_EQ(decodeBase64("QUJDRA=="), (std::vector<std::uint8_t>{'A', 'B', 'C', 'D'}));
    EXPECT_EQ(decodeBase64(""), std::vector<std::uint8_t>{});
    // "\xbb" and every other byte from 0x80 up were once read as digits.
    for (const char* bad : {"QUJ\x80", "QUJ\xbb", "QUJ\xff", "QUJDRA=", "QUJDRB==", "QUJD RA==", "QUJD-A==", "QUJDRA==\n"})
        EXPECT_EQ(decodeBase64(bad), std::nullopt) << bad;
    // A key line with its last digit swapped for such a byte is no key.
    const auto key = readMinisignPublicKey("untrusted comment: k\nRWSUq84tq6oiW3J4NOm8D+6R+coFhx6xBlIs4HgRStL+cnEnTGbdEeH\xd1\n");
    // The text alternative is the refusal; a key that was read would be held as the other one.
    ASSERT_TRUE(std::holds_alternative<std::string>(key));
    EXPECT_EQ(std::get<std::string>(key), "the public key line is not a base64 minisign key");
}
