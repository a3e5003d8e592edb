/*
 * Ties a signed installer to one version: it reads the version out of the trusted comment and
 * compares it with the offered and the running one.
 */
#include "update/SignedRelease.h"

namespace tovik::update {

namespace {

constexpr std::string_view kProduct = "tovik ";

}

std::optional<SemanticVersion> signedVersion(std::string_view trustedComment)
{
    if (trustedComment.substr(0, kProduct.size()) != kProduct)
        return std::nullopt;
    auto rest = trustedComment.substr(kProduct.size());
    // "tovik 1.4.0 setup.exe" gives "1.4.0"; without a second space, find returns npos and the
    // whole rest is parsed.
    return SemanticVersion::parse(rest.substr(0, rest.find(' ')));
}

std::optional<std::string> refuseSignedRelease(std::string_view trustedComment, const SemanticVersion& offered,
    const SemanticVersion& running, bool allowDowngrades)
{
    const auto version = signedVersion(trustedComment);
    if (!version)
        return "the signature's trusted comment names no version (\"tovik VERSION\"): \"" + std::string(trustedComment) + "\"";
    if (!(*version == offered))
        return "the installer is signed as version " + version->toString() + ", but the manifest offers " + offered.toString();
    // Allowing downgrades lifts this test alone; the match with the offer above still applies.
    if (!allowDowngrades && !(running < *version))
        return "the installer is signed as version " + version->toString() + ", which is not newer than the running " + running.toString();
    return std::nullopt;
}

}
