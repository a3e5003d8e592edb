/*
 * Decodes the given key and the built-in development key the same way, then compares the results.
 * Text that is not base64 or not a public key gives no key and so never matches.
 */
#include "update/DevelopmentKey.h"

#include "update/Minisign.h"

namespace tovik::update {

namespace {

std::optional<MinisignPublicKey> keyOf(std::string_view publicKeyBase64)
{
    const auto file = decodeBase64(publicKeyBase64);
    if (!file)
        return std::nullopt;
    auto key = readMinisignPublicKey(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
    if (const auto* read = std::get_if<MinisignPublicKey>(&key))
        return *read;
    return std::nullopt;
}

}

bool isDevelopmentKey(std::string_view publicKeyBase64)
{
    // Parsed once, on the first call.
    static const auto development = keyOf(TOVIK_DEVELOPMENT_UPDATE_KEY);
    const auto key = keyOf(publicKeyBase64);
    return development && key && key->keyId == development->keyId && key->key == development->key;
}

}
