// The Windows Credential Manager (wincred). Built only for Windows.
#include "credentials/CredentialStore.h"

#include <windows.h>
#include <wincred.h>

namespace tovik::credentials {

namespace {

// Call straight after the failing API, before another call can overwrite the thread's last error.
// The kError constants have the system's own values, so no mapping is needed.
StoreError lastError()
{
    return StoreError{static_cast<std::uint32_t>(GetLastError()), {}};
}

// Translates between CredentialRecord and the wincred calls, holding no state of its own; the
// entries live in the user's credential set.
class CredentialStoreWindows final : public CredentialStore {
public:
    StoreStatus write(const CredentialRecord& record) override
    {
        // wchar_t is 16 bits on Windows, so copying element by element keeps each UTF-16 unit,
        // surrogates included.
        std::wstring target(record.targetName.begin(), record.targetName.end());
        std::wstring comment(record.comment.begin(), record.comment.end());
        std::wstring alias(record.targetAlias.begin(), record.targetAlias.end());
        std::wstring user(record.userName.begin(), record.userName.end());
        // CredWriteW takes a non-const blob pointer; hand it a private copy that is wiped after.
        SecretBytes blob = record.blob;
        // The structure only points into the local strings and blob, so these must stay alive
        // until CredWriteW returns.
        CREDENTIALW credential{};
        credential.Flags = record.flags;
        credential.Type = record.type;
        credential.TargetName = target.data();
        credential.Comment = comment.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
        credential.Persist = record.persist;
        credential.AttributeCount = 0;
        credential.Attributes = nullptr;
        credential.TargetAlias = alias.data();
        credential.UserName = user.data();
        if (!CredWriteW(&credential, 0))
            return lastError();
        return std::nullopt;
    }

    StoreStatus read(std::u16string_view targetName, std::uint32_t type, SecretBytes& blob) override
    {
        std::wstring target(targetName.begin(), targetName.end());
        PCREDENTIALW credential = nullptr;
        if (!CredReadW(target.c_str(), type, 0, &credential))
            return lastError();
        // CredReadW allocated this record. The blob is copied out first, then wiped, then freed,
        // because after CredFree the memory may no longer be touched.
        blob.assign(credential->CredentialBlob, credential->CredentialBlob + credential->CredentialBlobSize);
        if (credential->CredentialBlob)
            SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
        CredFree(credential);
        return std::nullopt;
    }

    StoreStatus remove(std::u16string_view targetName, std::uint32_t type) override
    {
        std::wstring target(targetName.begin(), targetName.end());
        // A missing entry comes back as ERROR_NOT_FOUND, 1168, equal to kErrorNotFound, which
        // callers tell apart.
        if (!CredDeleteW(target.c_str(), type, 0))
            return lastError();
        return std::nullopt;
    }
};

}

std::unique_ptr<CredentialStore> openSystemCredentialStore()
{
    return std::make_unique<CredentialStoreWindows>();
}

}
