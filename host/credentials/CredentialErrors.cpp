/*
 * Turns a store error into one line of text, naming the codes it knows and printing others as
 * decimal numbers.
 */
#include "credentials/CredentialErrors.h"

namespace tovik::credentials {

namespace {

std::string systemErrorName(std::uint32_t code)
{
    switch (code) {
    case kErrorInvalidParameter: return "ERROR_INVALID_PARAMETER";
    case kErrorInvalidFlags: return "ERROR_INVALID_FLAGS";
    case kErrorNotFound: return "ERROR_NOT_FOUND";
    case kErrorNoSuchLogonSession: return "ERROR_NO_SUCH_LOGON_SESSION";
    case kErrorBadUsername: return "ERROR_BAD_USERNAME";
    // An unlisted code such as 5 reads "system error 5" in the final text.
    default: return std::to_string(code);
    }
}

}

std::string credentialErrorText(const StoreError& error)
{
    // Stays empty without backend words, so no bare brackets appear; the not-found text leaves the
    // detail out.
    const auto detail = error.detail.empty() ? std::string() : " (" + error.detail + ")";
    switch (error.code) {
    case kErrorNotFound:
        return "no matching entry found in the credential store";
    case kErrorNoSuchLogonSession:
        return "the credential store cannot be reached: system error " + systemErrorName(error.code) + detail;
    default:
        return "the credential store failed: system error " + systemErrorName(error.code) + detail;
    }
}

}
