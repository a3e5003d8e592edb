/*
 * Turns the settling of a JavaScript promise into one C++ call, and turns thrown values into text.
 * Both outcomes are first folded into a fulfilled object with a flag and a value, which the
 * one-shot callback then unpacks.
 */
#include "platform/web/JsPromise.h"

#include "platform/web/JsCallback.h"

#include <emscripten.h>

namespace tovik::web {

namespace {

// One fulfilled promise for both outcomes, so a single one-shot callback serves and none is left
// behind in the callback table.
EM_JS(emscripten::EM_VAL, settledOutcome, (emscripten::EM_VAL promiseHandle), {
    var outcome;
    try {
        // A plain value that is not a promise counts as already fulfilled.
        outcome = Promise.resolve(Emval.toValue(promiseHandle));
    } catch (error) {
        outcome = Promise.reject(error);
    }
    return Emval.toHandle(outcome.then(
        function(value) { return { fulfilled: true, value: value }; },
        function(reason) { return { fulfilled: false, value: reason }; }));
});

EM_JS(emscripten::EM_VAL, describe, (emscripten::EM_VAL reasonHandle), {
    var reason = Emval.toValue(reasonHandle);
    var text;
    try {
        // The object test must precede `in`, which throws on primitives. An object with message
        // "no" gives "no"; the number 5 gives "5".
        text = (reason && typeof reason === "object" && "message" in reason) ? String(reason.message) : String(reason);
    } catch (error) {
        // Reading the message or converting to a string can itself throw, for example on an object
        // without a prototype.
        text = "unreadable error";
    }
    return Emval.toHandle(text);
});

}

void whenSettled(emscripten::val promise, std::function<void(bool fulfilled, emscripten::val value)> body)
{
    using emscripten::val;
    val outcome = val::take_ownership(settledOutcome(promise.as_handle()));
    // No rejection handler is needed, since both branches above return normally.
    outcome.call<void>("then", JsCallback::once([body = std::move(body)](val result) {
        body(result["fulfilled"].as<bool>(), result["value"]);
    }));
}

std::string errorText(const emscripten::val& reason)
{
    return emscripten::val::take_ownership(describe(reason.as_handle())).as<std::string>();
}

}
