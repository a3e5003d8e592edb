/*
 * Carries commands to the desktop host and hands its channel messages back to C++. invoke() sends
 * JSON text and turns the settled promise into a Result, so host failures and malformed answers
 * arrive as failure values. openChannel() registers a receiver under a fresh id; the two
 * JavaScript callbacks find it by that id and drop it once it reports itself released. Whether a
 * host exists is asked once, at construction.
 */
#include "platform/web/WebHostBridge.h"

#include "platform/web/JsPromise.h"

#include <emscripten.h>
#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

namespace {

EM_JS(int, hostPresent, (), {
    return (typeof window !== "undefined" && window.tovikHost != null) ? 1 : 0;
});

// A host that throws instead of rejecting still settles the call once.
EM_JS(emscripten::EM_VAL, hostInvoke, (emscripten::EM_VAL commandHandle, emscripten::EM_VAL argumentsHandle), {
    try {
        var host = window.tovikHost;
        // Promise.resolve lets a host answer with a plain value as well as a promise, so the C++
        // side has one path to wait on.
        return Emval.toHandle(Promise.resolve(host.invoke(Emval.toValue(commandHandle), Emval.toValue(argumentsHandle), host.callKey)));
    } catch (error) {
        return Emval.toHandle(Promise.reject(error));
    }
});

// The host calls onChannelMessage(id, index, payloadJson) and onChannelEnd(id, endIndex); each is
// handed to C++ as one array argument.
EM_JS(void, hostListenOnChannels, (emscripten::EM_VAL messageHandle, emscripten::EM_VAL endHandle), {
    var onMessage = Emval.toValue(messageHandle);
    var onEnd = Emval.toValue(endHandle);
    window.tovikHost.onChannelMessage = function(id, index, payload) { onMessage([id, index, String(payload)]); };
    window.tovikHost.onChannelEnd = function(id, endIndex) { onEnd([id, endIndex]); };
});

}

WebHostBridge::WebHostBridge() : m_present(hostPresent() != 0) { }

Future<Result<nlohmann::json, std::string>> WebHostBridge::invoke(const std::string& command, nlohmann::json arguments)
{
    using Outcome = Result<nlohmann::json, std::string>;
    Promise<Outcome> reply;
    // Without a host the future is already settled when it is returned, and no JavaScript is
    // called.
    if (!m_present) {
        reply.resolve(Outcome::failure("host bridge not present"));
        return reply.future();
    }
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // from dump().
    const std::string argumentsText = arguments.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    val call = val::take_ownership(hostInvoke(val(command).as_handle(), val(argumentsText).as_handle()));
    whenSettled(call, [reply](bool fulfilled, val value) {
        if (!fulfilled) {
            reply.resolve(Outcome::failure(errorText(value)));
            return;
        }
        // The host answers JSON text; undefined counts as null.
        if (value.isUndefined() || value.isNull()) {
            reply.resolve(nlohmann::json(nullptr));
            return;
        }
        if (!value.isString()) {
            reply.resolve(Outcome::failure("host answered something other than JSON text"));
            return;
        }
        // With exceptions switched off, a parse error yields a discarded value, which the next
        // check turns into a failure.
        auto result = nlohmann::json::parse(value.as<std::string>(), nullptr, false);
        if (result.is_discarded())
            reply.resolve(Outcome::failure("host answered malformed JSON"));
        else
            reply.resolve(std::move(result));
    });
    return reply.future();
}

}

namespace tovik::web {

std::uint32_t WebHostBridge::openChannel(std::function<void(const nlohmann::json& payload)> handler)
{
    // The callbacks are installed once and shared by all channels. Without a host the caller still
    // gets an id, but nothing is ever delivered to it.
    if (m_present && !m_onMessage) {
        m_onMessage = std::make_unique<JsCallback>([this](val call) {
            channelMessage(call[0].as<std::uint32_t>(), call[1].as<std::uint32_t>(), call[2].as<std::string>());
        });
        m_onEnd = std::make_unique<JsCallback>([this](val call) { channelEnd(call[0].as<std::uint32_t>(), call[1].as<std::uint32_t>()); });
        hostListenOnChannels(m_onMessage->function().as_handle(), m_onEnd->function().as_handle());
    }
    const auto id = m_nextChannel++;
    m_channels.emplace(id, std::make_shared<ChannelReceiver>(std::move(handler)));
    return id;
}

void WebHostBridge::channelMessage(std::uint32_t id, std::uint32_t index, const std::string& payloadJson)
{
    const auto it = m_channels.find(id);
    // A message for an id that is unknown or already released is dropped.
    if (it == m_channels.end())
        return;
    auto payload = nlohmann::json::parse(payloadJson, nullptr, false);
    // A malformed payload is passed on as null instead of being skipped, so the receiver still
    // sees its index.
    if (payload.is_discarded())
        payload = nullptr;
    // This copy keeps the receiver alive while its handler runs, even if the map entry goes away
    // meanwhile. The erase below looks the id up again for the same reason and does nothing if it
    // is gone.
    auto receiver = it->second;
    receiver->message(index, std::move(payload));
    if (receiver->released())
        m_channels.erase(id);
}

void WebHostBridge::channelEnd(std::uint32_t id, std::uint32_t endIndex)
{
    const auto it = m_channels.find(id);
    if (it == m_channels.end())
        return;
    auto receiver = it->second;
    // The end can leave the receiver unreleased, in which case it stays in the map and a later
    // message may release it in channelMessage().
    receiver->end(endIndex);
    if (receiver->released())
        m_channels.erase(id);
}

}
