/*
 * Takes a call from the page through a row of checks to its handler. A wrong key ends the call
 * without an answer; after that, permission, registration, argument syntax and the object check
 * each answer a failure with a rejection. The argument text is parsed only for a permitted command
 * that has a handler.
 */
#include "bridge/CommandDispatcher.h"

#include "app/SecureWipe.h"
#include "bridge/ArgumentText.h"
#include "bridge/Arguments.h"

namespace tovik::bridge {

// A second registration under the same name replaces the first.
void CommandDispatcher::add(std::string command, Handler handler)
{
    handlers_.insert_or_assign(std::move(command), std::move(handler));
}

bool CommandDispatcher::dispatch(Call& call, const Responder& responder) const
{
    // A guard covers every return below, so the caller's argumentsJson is wiped even when the key
    // is wrong and cannot be used after dispatch.
    struct WipeOnExit {
        Call& call;
        ~WipeOnExit() { secureWipe(call.argumentsJson); }
    } wipeOnExit{call};

    if (!key_.matches(call.callKey))
        return false;

    switch (permissionFor(call.command, {call.windowLabel, call.pageOrigin})) {
    case Verdict::NotFound:
        responder.reject("command " + call.command + " not found");
        return true;
    case Verdict::NotAllowed:
        responder.reject(call.command + " not allowed for window \"" + call.windowLabel + "\" and origin " + call.pageOrigin);
        return true;
    case Verdict::Allowed:
        break;
    }

    const auto handler = handlers_.find(call.command);
    if (handler == handlers_.end()) {
        responder.reject("command " + call.command + " not found");
        return true;
    }

    // The reader would refuse empty text as an unexpected end, so an empty object stands in for
    // it.
    auto read = call.argumentsJson.empty() ? std::variant<nlohmann::json, std::string>(nlohmann::json::object())
                                           : readArguments(call.argumentsJson);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
        responder.reject("invalid arguments for command " + call.command + ": " + *refusal);
        return true;
    }
    auto& arguments = std::get<nlohmann::json>(read);
    if (!arguments.is_object()) {
        wipeStrings(arguments);
        responder.reject("invalid arguments for command " + call.command + ": expected one JSON object");
        return true;
    }
    // Turning a handler's std::exception into a rejection here also lets control reach the wipe
    // below. Handlers must not keep references into the arguments after they return.
    try {
        handler->second(arguments, responder);
    } catch (const std::exception& e) {
        responder.reject("command " + call.command + " failed: " + e.what());
    }
    wipeStrings(arguments);
    return true;
}

}
