#pragma once

#include "credentials/SecretBytes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::credentials {

// The Windows Credential Manager's model, kept on every platform so an entry means the same thing
// everywhere: generic credentials found by TargetName and type, with a binary blob.
inline constexpr std::uint32_t kCredTypeGeneric = 1;
inline constexpr std::uint32_t kCredPersistEnterprise = 3;

// System error codes the commands tell apart.
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorInvalidFlags = 1004;
inline constexpr std::uint32_t kErrorNotFound = 1168;
inline constexpr std::uint32_t kErrorNoSuchLogonSession = 1312;
inline constexpr std::uint32_t kErrorBadUsername = 2202;

// The fields of a CREDENTIALW record.
struct CredentialRecord {
    std::uint32_t flags = 0;
    std::uint32_t type = kCredTypeGeneric;
    std::u16string targetName;
    std::u16string comment;
    SecretBytes blob;
    std::uint32_t persist = kCredPersistEnterprise;
    std::u16string targetAlias;
    std::u16string userName;
};

// A failed store operation: the system error code and, where the backend has one, its own words.
struct StoreError {
    std::uint32_t code;
    std::string detail;
};
using StoreStatus = std::optional<StoreError>;  // empty on success

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // CredWriteW with flags 0: an entry with the same TargetName and type is replaced.
    virtual StoreStatus write(const CredentialRecord& record) = 0;
    // CredReadW: the blob of the entry. kErrorNotFound when there is none.
    virtual StoreStatus read(std::u16string_view targetName, std::uint32_t type, SecretBytes& blob) = 0;
    // CredDeleteW. kErrorNotFound when there is nothing to delete.
    virtual StoreStatus remove(std::u16string_view targetName, std::uint32_t type) = 0;
};

// The operating system's store: the desktop keyring on Linux, the Credential Manager on Windows.
std::unique_ptr<CredentialStore> openSystemCredentialStore();

}
