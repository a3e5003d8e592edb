/*
 * Checks minisign signatures with libsodium, over bytes in memory or a file on disk. Both entry
 * points first decode and parse the key and the signature, which arrive as base64 of whole text
 * files whose lines hold base64 again, and refuse a pair whose key ids differ. Then the signature
 * over the data is checked, and after it the one over the trusted comment, so a comment is handed
 * out only when both hold. Failures travel back as text.
 */
#include "update/Minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace tovik::update {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The file's lines without their line ends.
std::vector<std::string_view> linesOf(std::string_view text)
{
    // The views point into the given text, so its buffer must outlive them. "a\r\nb\n" gives "a"
    // and "b": a final line end adds no empty line, and empty text gives no lines at all.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool sodiumReady()
{
    // sodium_init returns 0 the first time, 1 when already initialised and -1 on failure. The
    // static keeps the answer, and its initialisation runs once even when several threads arrive
    // together.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text)
{
    // libsodium 1.0.18 reads every byte from 0x80 up as a base64 digit, so the alphabet is
    // checked here.
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    if (!sodiumReady() || text.find_first_not_of(alphabet) != std::string_view::npos)
        return std::nullopt;
    // Room for the largest result: 4 digits give 3 bytes, and the extra 3 cover a length that is
    // no multiple of 4. A 56-digit text without padding gets room for 45 bytes and fills 42.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium reports success even when it stops early, so the end is
    // compared too: "QUI=QUI=" stops after the first padding and is refused.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
            sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::variant<MinisignPublicKey, std::string> readMinisignPublicKey(std::string_view fileText)
{
    const auto lines = linesOf(fileText);
    if (lines.size() < 2 || !startsWith(lines[0], kUntrusted))
        return std::string("the public key is not a minisign public-key file");
    const auto bytes = decodeBase64(lines[1]);
    // Two bytes of algorithm, 8 of key id and 32 of key. The exact size keeps the copies from
    // offsets 2 and 10 in range.
    if (!bytes || bytes->size() != 2 + 8 + 32)
        return std::string("the public key line is not a base64 minisign key");
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::string("the public key is not an Ed25519 minisign key");
    MinisignPublicKey key;
    std::memcpy(key.keyId.data(), bytes->data() + 2, 8);
    std::memcpy(key.key.data(), bytes->data() + 10, 32);
    return key;
}

std::variant<MinisignSignature, std::string> readMinisignSignature(std::string_view fileText)
{
    const auto lines = linesOf(fileText);
    // Four lines are needed: untrusted comment, signature, trusted comment, global signature.
    // Testing the count here keeps the indexing up to lines[3] in range.
    if (lines.size() < 4 || !startsWith(lines[0], kUntrusted))
        return std::string("the signature is not a minisign signature file");
    const auto bytes = decodeBase64(lines[1]);
    if (!bytes || bytes->size() != 2 + 8 + 64)
        return std::string("the signature line is not a base64 minisign signature");
    MinisignSignature signature;
    // The case of the second letter decides what was signed, and so which branch the verification
    // takes later: "d" for the data itself, "D" for its digest.
    if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd')
        signature.preHashed = false;
    else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D')
        signature.preHashed = true;
    else
        return std::string("the signature uses an unknown algorithm");
    std::memcpy(signature.keyId.data(), bytes->data() + 2, 8);
    std::memcpy(signature.signature.data(), bytes->data() + 10, 64);
    if (!startsWith(lines[2], kTrusted))
        return std::string("the signature has no trusted comment");
    // Kept byte for byte as it follows the prefix, because the global signature covers exactly
    // these bytes; trimming or normalising it would make that check fail.
    signature.trustedComment = std::string(lines[2].substr(kTrusted.size()));
    const auto global = decodeBase64(lines[3]);
    if (!global || global->size() != 64)
        return std::string("the global signature is not a base64 Ed25519 signature");
    std::memcpy(signature.globalSignature.data(), global->data(), 64);
    return signature;
}

namespace {

struct SignedBy {
    MinisignPublicKey key;
    MinisignSignature signature;
};

std::variant<SignedBy, std::string> readKeyAndSignature(std::string_view signatureBase64, std::string_view publicKeyBase64)
{
    if (!sodiumReady())
        return std::string("the signature library could not start");
    const auto keyFile = decodeBase64(publicKeyBase64);
    if (!keyFile)
        return std::string("the update public key is not base64");
    auto keyRead = readMinisignPublicKey(std::string_view(reinterpret_cast<const char*>(keyFile->data()), keyFile->size()));
    if (auto* failure = std::get_if<std::string>(&keyRead))
        return *failure;

    const auto signatureFile = decodeBase64(signatureBase64);
    if (!signatureFile)
        return std::string("the signature is not base64");
    auto signatureRead =
        readMinisignSignature(std::string_view(reinterpret_cast<const char*>(signatureFile->data()), signatureFile->size()));
    if (auto* failure = std::get_if<std::string>(&signatureRead))
        return *failure;

    SignedBy read{std::get<MinisignPublicKey>(keyRead), std::get<MinisignSignature>(std::move(signatureRead))};
    // The ids only tell a wrong key apart early, with a clearer message. They prove nothing by
    // themselves; the signature checks still decide.
    if (read.signature.keyId != read.key.keyId)
        return std::string("the signature was made with another key");
    return read;
}

bool verifies(const std::array<std::uint8_t, 64>& signature, std::span<const std::uint8_t> message, const MinisignPublicKey& key)
{
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.key.data()) == 0;
}

// The last step of every check: the signature over the signature and the trusted comment.
std::optional<std::string> verifyTrustedComment(const SignedBy& read)
{
    const auto& signature = read.signature;
    // The signed message is the 64 signature bytes followed directly by the comment. Including the
    // signature ties the comment to it, so a comment taken from another release's signature does
    // not verify here.
    std::vector<std::uint8_t> signedComment(signature.signature.begin(), signature.signature.end());
    signedComment.insert(signedComment.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    if (!verifies(signature.globalSignature, signedComment, read.key))
        return std::string("the trusted comment's signature does not verify");
    return std::nullopt;
}

std::optional<std::string> verifyBytes(std::span<const std::uint8_t> data, const SignedBy& read)
{
    bool valid;
    if (read.signature.preHashed) {
        // BLAKE2b at its full 64 bytes. A shorter output is a different hash, not a prefix of this
        // one, so the size must stay the same here and in verifyMinisignFile.
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        valid = verifies(read.signature.signature, digest, read.key);
    } else {
        valid = verifies(read.signature.signature, data, read.key);
    }
    if (!valid)
        return std::string("the signature does not verify");
    return verifyTrustedComment(read);
}

}

std::optional<std::string> verifyMinisign(std::span<const std::uint8_t> data, std::string_view signatureBase64,
    std::string_view publicKeyBase64)
{
    auto read = readKeyAndSignature(signatureBase64, publicKeyBase64);
    if (auto* failure = std::get_if<std::string>(&read))
        return *failure;
    return verifyBytes(data, std::get<SignedBy>(read));
}

std::variant<MinisignVerified, std::string> verifyMinisignFile(const std::filesystem::path& path, std::string_view signatureBase64,
    std::string_view publicKeyBase64)
{
    auto readOrFailure = readKeyAndSignature(signatureBase64, publicKeyBase64);
    if (auto* failure = std::get_if<std::string>(&readOrFailure))
        return *failure;
    const auto& read = std::get<SignedBy>(readOrFailure);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "could not read " + path.string();
    std::optional<std::string> failure;
    if (read.signature.preHashed) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        std::vector<char> block(64 * 1024);
        // The last, short read fails yet still delivers bytes, hence the second condition. A file
        // of 100000 bytes is hashed as 65536 and then 34464; the next read gives 0 and ends the
        // loop.
        while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0)
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(block.data()), static_cast<std::size_t>(file.gcount()));
        // A loop that ended without reaching the end of the file was stopped by a read error, and
        // the digest would cover only part of it.
        if (!file.eof())
            return "could not read " + path.string();
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash_final(&state, digest.data(), digest.size());
        failure = verifies(read.signature.signature, digest, read.key) ? verifyTrustedComment(read)
                                                                       : std::string("the signature does not verify");
    } else {
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (file.bad())
            return "could not read " + path.string();
        // preHashed is false on this path, so verifyBytes checks the signature over the bytes
        // themselves and then the trusted comment.
        failure = verifyBytes(bytes, read);
    }
    if (failure)
        return *failure;
    return MinisignVerified{read.signature.trustedComment};
}

}
