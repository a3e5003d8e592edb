/*
 * Saves, loads and clears one stored token. Save turns UTF-8 into UTF-16 units and then into
 * little-endian bytes for the store; load runs the same steps backwards and ends with a JSON
 * string. Save and clear report failures, while load answers null for them.
 */
#include "credentials/RefreshTokenCommands.h"

#include "app/AppIdentity.h"
#include "app/SecureWipe.h"
#include "bridge/ArgumentText.h"
#include "credentials/CredentialErrors.h"
#include "credentials/Utf16.h"


namespace tovik::credentials {

namespace {

constexpr std::string_view kUserName = "refresh-token";
constexpr std::string_view kComment = "Tovik 0.1.0 refresh-token store";
constexpr std::size_t kMaxUserName = 513;
constexpr std::size_t kMaxTargetName = 32767;
constexpr std::size_t kMaxTargetAlias = 256;
constexpr std::size_t kMaxComment = 256;
constexpr std::size_t kMaxBlob = 2560;

// All three commands find the entry by this name, so changing either part would leave tokens
// already stored out of reach.
std::string targetName()
{
    return std::string(kUserName) + "." + std::string(app::kAppIdentifier);
}

std::string limitFailure(std::string_view attribute, std::size_t limit)
{
    return "attribute '" + std::string(attribute) + "' is longer than its limit of " + std::to_string(limit) + " bytes";
}

// The limits every operation checks first; lengths are bytes of the UTF-8 text.
std::optional<std::string> entryLimitFailure()
{
    // The checked values are fixed at build time, so a failure can come only from editing the
    // constants or the identifier; the user name, for one, takes 13 of its 513 bytes.
    const auto target = targetName();
    if (kUserName.size() > kMaxUserName)
        return limitFailure("user name", kMaxUserName);
    if (target.empty())
        return std::string("attribute 'target name' must not be empty");
    if (target.size() > kMaxTargetName)
        return limitFailure("target name", kMaxTargetName);
    if (kComment.size() > kMaxComment)
        return limitFailure("comment", kMaxComment);
    // The target alias is empty.
    static_assert(kMaxTargetAlias > 0);
    return std::nullopt;
}

constexpr CommandOutcome kNull{true, "null"};

}

CommandOutcome RefreshTokenCommands::save(std::string_view token)
{
    if (auto failure = entryLimitFailure())
        return {false, *failure};
    SecretUtf16 units;
    if (!utf8ToUtf16(token, units))
        return {false, "the token is not valid Unicode text"};
    // Each unit takes two bytes: 1280 units make 2560 and pass, 1281 make 2562 and are refused
    // before the store is called.
    if (units.size() * 2 > kMaxBlob)
        return {false, limitFailure("token", kMaxBlob) + " once encoded as UTF-16 (1280 code units)"};
    CredentialRecord record;
    record.targetName = toUtf16(targetName());
    record.comment = toUtf16(kComment);
    record.userName = toUtf16(kUserName);
    record.blob = littleEndianBytes(units);
    if (record.blob.size() > kMaxBlob)
        return {false, limitFailure("credential blob", kMaxBlob)};
    if (const auto error = store_.write(record))
        return {false, credentialErrorText(*error)};
    return kNull;
}

CommandOutcome RefreshTokenCommands::load()
{
    if (entryLimitFailure())
        return kNull;
    SecretBytes blob;
    // A returned error means failure, so a missing entry and an unreachable store both answer
    // null.
    if (store_.read(toUtf16(targetName()), kCredTypeGeneric, blob))
        return kNull;
    SecretUtf16 units;
    std::string token;
    if (!fromLittleEndianBytes(blob, units) || !utf16ToUtf8(units.data(), units.size(), token)) {
        // A failed conversion may have left part of the token in the buffer.
        secureWipe(token);
        return kNull;
    }
    // Written by hand into one buffer: the library's writer would leave copies behind.
    CommandOutcome outcome{true, bridge::jsonStringLiteral(token)};
    secureWipe(token);
    return outcome;
}

CommandOutcome RefreshTokenCommands::clear()
{
    if (auto failure = entryLimitFailure())
        return {false, *failure};
    // The status is set only on failure; letting kErrorNotFound through makes a repeated clear
    // answer null like the first.
    if (const auto error = store_.remove(toUtf16(targetName()), kCredTypeGeneric); error && error->code != kErrorNotFound)
        return {false, credentialErrorText(*error)};
    return kNull;
}

}
