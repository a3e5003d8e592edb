// The minisign texts an update carries, as a broken or hostile server may send them: the input is
// read as base64, as a public-key file and as a signature file, and checked as the signature of a
// payload signed with the development key and as the key for a real signature of it. Base64 that
// reads is canonical (it is written back as it came), and only a signature whose parts are exactly
// those the key's owner made verifies.
#include "update/Minisign.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace tovik::update;

namespace {

// The development key of the host's update tests, and two signatures it made of the payload with
// the minisign tool: pre-hashed ("ED") and legacy ("Ed").
constexpr std::string_view kPayload = "tovik update payload\n";
constexpr std::string_view kPublicKey =
    "untrusted comment: minisign public key 5B22AAAB2DCEAB94\n"
    "RWSUq84tq6oiW3J4NOm8D+6R+coFhx6xBlIs4HgRStL+cnEnTGbdEeHQ\n";
constexpr std::string_view kSignatures[] = {
    "untrusted comment: signature from minisign secret key\n"
    "RUSUq84tq6oiWwCOmC0DwOK7iUIXFb1SDUV1KcubB5uxoUrQJKdgycpxiaNoVxTqUMyUoFJ4+fzD1mxIh7ez9rxWEAzHkctT7Ak=\n"
    "trusted comment: timestamp:1765886400 file:payload\n"
    "i3tz0rB8gZSngy3HGeer2FQF+oIhl1BTU1gk4YXkcDnWOaZE7JB/lLszOi+nhYiQo/BHdSFFQUkEe6PxuTWxCQ==\n",
    "untrusted comment: signature from minisign secret key\n"
    "RWSUq84tq6oiWwwFQ9IDbZBMmNTR8Q4PprsHS0E0ekauzY98tG7nzmOoEc8S74Y+QGmJkgfupglqwck5W4Ym3SqhVd4aeutyRg0=\n"
    "trusted comment: timestamp:1765886400 file:payload\n"
    "AAwuep26kEgKlsfC9XfsAspaOM/APpxW8ntZkXLiZ8lzrLqvdYZR8bfsk82n/LRmSoPNtkj9vDVWqP1aeHRbBg==\n",
};

std::string base64(std::string_view bytes)
{
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
        sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();  // the terminating zero
    return text;
}

bool sameParts(const MinisignSignature& a, const MinisignSignature& b)
{
    return a.preHashed == b.preHashed && a.keyId == b.keyId && a.signature == b.signature && a.trustedComment == b.trustedComment &&
        a.globalSignature == b.globalSignature;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (sodium_init() < 0)
        __builtin_trap();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::span<const std::uint8_t> payload(reinterpret_cast<const std::uint8_t*>(kPayload.data()), kPayload.size());

    if (const auto decoded = decodeBase64(text)) {
        if (base64(std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size())) != text)
            __builtin_trap();
    }

    (void)readMinisignPublicKey(text);
    const auto signature = readMinisignSignature(text);

    if (!verifyMinisign(payload, base64(text), base64(kPublicKey))) {
        const auto* parts = std::get_if<MinisignSignature>(&signature);
        if (!parts)
            __builtin_trap();
        bool known = false;
        for (const auto made : kSignatures)
            known = known || sameParts(*parts, std::get<MinisignSignature>(readMinisignSignature(made)));
        if (!known)
            __builtin_trap();
    }
    // The input as the key: only the development key's own line verifies.
    if (!verifyMinisign(payload, base64(kSignatures[0]), base64(text))) {
        const auto key = readMinisignPublicKey(text);
        const auto expected = std::get<MinisignPublicKey>(readMinisignPublicKey(kPublicKey));
        if (!std::holds_alternative<MinisignPublicKey>(key) || std::get<MinisignPublicKey>(key).key != expected.key ||
            std::get<MinisignPublicKey>(key).keyId != expected.keyId)
            __builtin_trap();
    }
    (void)verifyMinisign(payload, text, text);
    return 0;
}
