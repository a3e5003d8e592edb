// The desktop keyring through the Secret Service (libsecret). Each entry is one item found by its
// TargetName and type; the secret is the same UTF-16LE blob the Windows store keeps.
#include "credentials/CredentialStore.h"

#include "credentials/Utf16.h"

#include <libsecret/secret.h>

namespace tovik::credentials {

namespace {

const SecretSchema* credentialSchema()
{
    static const SecretSchema schema = {
        "com.tovik.app.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"type", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

std::string utf8(std::u16string_view text)
{
    std::string out;
    if (!utf16ToUtf8(text.data(), text.size(), out))
        throw std::invalid_argument("credential name is not valid UTF-16");
    return out;
}

// A D-Bus or keyring failure means the store cannot be reached or refused; the caller sees it as
// ERROR_NO_SUCH_LOGON_SESSION with the keyring's own message.
StoreError unreachable(GError* error)
{
    StoreError result{kErrorNoSuchLogonSession, error->message ? error->message : ""};
    g_error_free(error);
    return result;
}

// The first read comes on the window's thread while the page starts, and connecting to the Secret
// Service and agreeing the session's transport key (a Diffie-Hellman exchange) was half of its
// 20-30 ms. Begun when the store opens, that runs on the event loop while the web engine starts;
// libsecret keeps the connected service for every later call.
void connectInBackground()
{
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, nullptr, [](GObject*, GAsyncResult* result, gpointer) {
        // A failure here is not reported: the first real call connects again and answers for itself.
        GError* error = nullptr;
        if (SecretService* service = secret_service_get_finish(result, &error))
            g_object_unref(service);
        g_clear_error(&error);
    }, nullptr);
}

class CredentialStoreLinux final : public CredentialStore {
public:
    CredentialStoreLinux() { connectInBackground(); }

    StoreStatus write(const CredentialRecord& record) override
    {
        if (record.flags != 0)
            return StoreError{kErrorInvalidFlags, {}};
        if (record.targetName.empty())
            return StoreError{kErrorInvalidParameter, {}};
        const auto target = utf8(record.targetName);
        const auto type = std::to_string(record.type);
        const auto user = utf8(record.userName);
        const auto label = record.comment.empty() ? target : utf8(record.comment);
        // libsecret copies the bytes into its own non-swappable memory and wipes them on release.
        SecretValue* value = secret_value_new(record.blob.empty() ? "" : reinterpret_cast<const gchar*>(record.blob.data()),
            static_cast<gssize>(record.blob.size()), "application/octet-stream");
        GError* error = nullptr;
        // Items with the same attributes are replaced, which gives CredWriteW's replacement.
        secret_password_store_binary_sync(credentialSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr,
            &error, "target", target.c_str(), "type", type.c_str(), "user", user.c_str(), nullptr);
        secret_value_unref(value);
        if (error)
            return unreachable(error);
        return std::nullopt;
    }

    StoreStatus read(std::u16string_view targetName, std::uint32_t type, SecretBytes& blob) override
    {
        const auto target = utf8(targetName);
        const auto typeText = std::to_string(type);
        GError* error = nullptr;
        SecretValue* value = secret_password_lookup_binary_sync(credentialSchema(), nullptr, &error,
            "target", target.c_str(), "type", typeText.c_str(), nullptr);
        if (error)
            return unreachable(error);
        if (!value)
            return StoreError{kErrorNotFound, {}};
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        blob.assign(reinterpret_cast<const unsigned char*>(bytes), reinterpret_cast<const unsigned char*>(bytes) + length);
        secret_value_unref(value);
        return std::nullopt;
    }

    StoreStatus remove(std::u16string_view targetName, std::uint32_t type) override
    {
        const auto target = utf8(targetName);
        const auto typeText = std::to_string(type);
        GError* error = nullptr;
        const gboolean removed = secret_password_clear_sync(credentialSchema(), nullptr, &error,
            "target", target.c_str(), "type", typeText.c_str(), nullptr);
        if (error)
            return unreachable(error);
        if (!removed)
            return StoreError{kErrorNotFound, {}};
        return std::nullopt;
    }
};

}

std::unique_ptr<CredentialStore> openSystemCredentialStore()
{
    return std::make_unique<CredentialStoreLinux>();
}

}
