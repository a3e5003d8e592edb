#pragma once

#include "credentials/CredentialStore.h"

#include <map>
#include <utility>

namespace tovik::credentials {

// A store in memory with the same semantics, for tests. It can be told to fail, and its entries
// can be read and planted directly.
class CredentialStoreMemory final : public CredentialStore {
public:
    StoreStatus write(const CredentialRecord& record) override;
    StoreStatus read(std::u16string_view targetName, std::uint32_t type, SecretBytes& blob) override;
    StoreStatus remove(std::u16string_view targetName, std::uint32_t type) override;

    // Every following operation fails with this error until cleared.
    void failWith(std::optional<StoreError> error) { failure_ = std::move(error); }
    const CredentialRecord* entry(std::u16string_view targetName, std::uint32_t type = kCredTypeGeneric) const;

private:
    using Key = std::pair<std::u16string, std::uint32_t>;
    std::map<Key, CredentialRecord> entries_;
    std::optional<StoreError> failure_;
};

}
