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
        return Emval.toHandle(Promise.resolve(host.invoke(Emval.toValue(commandHandle), Emval.toValue(argumentsHandle), host.callKey)));
    } catch (error) {
        return Emval.toHandle(Promise.reject(error));
    }
});

}

WebHostBridge::WebHostBridge() : m_present(hostPresent() != 0) { }

Future<Result<nlohmann::json, std::string>> WebHostBridge::invoke(const std::string& command, nlohmann::json arguments)
{
    using Outcome = Result<nlohmann::json, std::string>;
    Promise<Outcome> reply;
    if (!m_present) {
        reply.resolve(Outcome::failure("host bridge not present"));
        return reply.future();
    }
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
        auto result = nlohmann::json::parse(value.as<std::string>(), nullptr, false);
        if (result.is_discarded())
            reply.resolve(Outcome::failure("host answered malformed JSON"));
        else
            reply.resolve(std::move(result));
    });
    return reply.future();
}

}
