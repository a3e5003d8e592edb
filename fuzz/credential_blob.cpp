// An entry under the program's name as another program may have written it: any bytes as the
// blob. Loading answers null or the token, never anything else, and a blob that decodes is
// exactly what saving that token writes.
#include "bridge/ArgumentText.h"
#include "credentials/CredentialStoreMemory.h"
#include "credentials/RefreshTokenCommands.h"
#include "credentials/Utf16.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace tovik::credentials;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string target = u"refresh-token.com.tovik.app";
    CredentialStoreMemory store;
    CredentialRecord planted;
    planted.targetName = target;
    planted.blob.assign(data, data + size);
    store.write(planted);

    RefreshTokenCommands commands(store);
    const auto loaded = commands.load();
    if (!loaded.ok)
        __builtin_trap();
    if (loaded.text == "null")
        return 0;
    const auto read = tovik::bridge::readArguments("{\"t\":" + loaded.text + "}");
    const auto token = std::get<nlohmann::json>(read).at("t").get<std::string>();

    // The same token saved again gives the same bytes, when it is within the length rule.
    if (commands.save(token).ok) {
        const auto* entry = store.entry(target);
        if (!entry || !std::equal(entry->blob.begin(), entry->blob.end(), data, data + size) || entry->blob.size() != size)
            __builtin_trap();
    }
    SecretUtf16 units;
    if (!fromLittleEndianBytes(planted.blob, units))
        __builtin_trap();
    return 0;
}
