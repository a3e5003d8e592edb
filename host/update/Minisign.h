#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovik::update {

// A minisign public key: the key id and the Ed25519 key.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// A minisign signature file: the algorithm ("Ed" signs the file itself, "ED" its BLAKE2b-512
// digest), the id of the key that made it, the signature, the trusted comment and the global
// signature over signature + trusted comment.
struct MinisignSignature {
    bool preHashed = false;
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};
};

// Standard base64 with padding; none for anything else.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

// The texts of a public-key file and a signature file (comment lines included), or the reason they
// cannot be read.
std::variant<MinisignPublicKey, std::string> readMinisignPublicKey(std::string_view fileText);
std::variant<MinisignSignature, std::string> readMinisignSignature(std::string_view fileText);

// Verifies `data` against a signature whose file text is given base64-encoded (as the manifest
// carries it), with a public key whose file text is given base64-encoded (as the program is built
// with). Empty on success, otherwise the reason.
std::optional<std::string> verifyMinisign(std::span<const std::uint8_t> data, std::string_view signatureBase64,
    std::string_view publicKeyBase64);

// What a signature that holds vouches for besides the file.
struct MinisignVerified {
    std::string trustedComment;
};

// Verifies the file at `path` as verifyMinisign does bytes: block by block for the pre-hashed form;
// the older form signs the file itself, which is then read whole.
std::variant<MinisignVerified, std::string> verifyMinisignFile(const std::filesystem::path& path, std::string_view signatureBase64,
    std::string_view publicKeyBase64);

}
