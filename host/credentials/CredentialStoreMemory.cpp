/*
 * Keeps records in a map keyed by target name and type. The three store operations first return
 * the planted failure if there is one, before checking arguments or touching the map.
 */
#include "credentials/CredentialStoreMemory.h"

namespace tovik::credentials {

StoreStatus CredentialStoreMemory::write(const CredentialRecord& record)
{
    if (failure_)
        return failure_;
    if (record.flags != 0)
        return StoreError{kErrorInvalidFlags, {}};
    if (record.targetName.empty())
        return StoreError{kErrorInvalidParameter, {}};
    entries_.insert_or_assign(Key{record.targetName, record.type}, record);
    return std::nullopt;
}

StoreStatus CredentialStoreMemory::read(std::u16string_view targetName, std::uint32_t type, SecretBytes& blob)
{
    if (failure_)
        return failure_;
    const auto it = entries_.find(Key{std::u16string(targetName), type});
    if (it == entries_.end())
        return StoreError{kErrorNotFound, {}};
    // Reached only on success; the failure paths leave the caller's blob as it was.
    blob = it->second.blob;
    return std::nullopt;
}

StoreStatus CredentialStoreMemory::remove(std::u16string_view targetName, std::uint32_t type)
{
    if (failure_)
        return failure_;
    if (entries_.erase(Key{std::u16string(targetName), type}) == 0)
        return StoreError{kErrorNotFound, {}};
    return std::nullopt;
}

// Ignores a planted failure. The pointer is valid until that entry is removed or the store
// destroyed; a rewrite changes the record in place.
const CredentialRecord* CredentialStoreMemory::entry(std::u16string_view targetName, std::uint32_t type) const
{
    const auto it = entries_.find(Key{std::u16string(targetName), type});
    return it == entries_.end() ? nullptr : &it->second;
}

}
