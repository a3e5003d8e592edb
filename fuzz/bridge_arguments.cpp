// A call's arguments as a hostile page sends them: the raw text (its first byte picks UTF-8 bytes
// as they are, or UTF-16 code units converted as the bridge converts the page's text) is read and
// dispatched to the refresh-token commands and close_resource against a store in memory. Whatever
// the text, the call settles exactly once and a stored token reads back as it was saved.
#include "bridge/ArgumentText.h"
#include "bridge/CommandDispatcher.h"
#include "bridge/ResourceCommands.h"
#include "credentials/CredentialStoreMemory.h"
#include "credentials/RefreshTokenBridge.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace tovik;

namespace {

const bridge::CallKey& key()
{
    static const bridge::CallKey k {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    return k;
}

// The outcome of one call; traps when it settles more than once or not at all.
std::pair<bool, std::string> call(bridge::CommandDispatcher& dispatcher, const char* command, std::string arguments)
{
    int settled = 0;
    std::pair<bool, std::string> outcome;
    bridge::Call c {command, std::move(arguments), key().hex(), "main", "http://tovik.localhost"};
    dispatcher.dispatch(c, bridge::Responder([&](bool ok, std::string text) {
        ++settled;
        outcome = {ok, std::move(text)};
    }));
    if (settled != 1)
        __builtin_trap();
    return outcome;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::string text;
    if (data[0] & 1) {
        std::u16string units;
        for (std::size_t i = 1; i + 1 < size; i += 2)
            units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
        text = bridge::callTextFromUtf16(units.data(), units.size());
    } else {
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }

    (void)bridge::readArguments(text);

    credentials::CredentialStoreMemory store;
    bridge::ResourceTable resources;
    bridge::CommandDispatcher dispatcher(key());
    credentials::addRefreshTokenCommands(dispatcher, store);
    bridge::addResourceCommands(dispatcher, resources);
    resources.add(std::make_shared<int>(1));

    call(dispatcher, "close_resource", text);
    const auto saved = call(dispatcher, "save_refresh_token", text);
    const auto loaded = call(dispatcher, "load_refresh_token", "{}");
    if (!loaded.first)
        __builtin_trap();  // loading never rejects
    if (saved.first) {
        // Stored exactly: the answer is the JSON text of the token that was sent.
        const auto sent = std::get<nlohmann::json>(bridge::readArguments(text)).at("token").get<std::string>();
        const auto read = bridge::readArguments("{\"t\":" + loaded.second + "}");
        if (std::get<nlohmann::json>(read).at("t").get<std::string>() != sent)
            __builtin_trap();
    }
    return 0;
}
