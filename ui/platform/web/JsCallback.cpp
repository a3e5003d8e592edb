/*
 * Keeps C++ callbacks in a table under integer ids and hands JavaScript functions that carry just
 * the id. A call comes back through the exported invokeCppCallback, which looks the id up and
 * ignores it if the entry is gone.
 */
#include "platform/web/JsCallback.h"

#include <emscripten.h>
#include <emscripten/bind.h>
#include <unordered_map>

namespace tovik::web {

namespace {

struct Entry {
    std::function<void(emscripten::val)> body;
    bool once { false };
};

std::unordered_map<int, Entry>& table()
{
    static std::unordered_map<int, Entry> entries;
    return entries;
}
int g_nextId = 1;

void invokeCppCallback(int id, emscripten::val argument)
{
    auto it = table().find(id);
    if (it == table().end())
        return;
    if (it->second.once) {
        // Moved out and erased before the call, so a nested call of the same function finds
        // nothing and cannot run the body twice.
        auto body = std::move(it->second.body);
        table().erase(it);
        body(std::move(argument));
        return;
    }
    // Copy: the body may destroy its own JsCallback.
    auto body = it->second.body;
    body(std::move(argument));
}

EM_JS(emscripten::EM_VAL, makeJsFunction, (int id), {
    return Emval.toHandle(function(argument) { Module["invokeCppCallback"](id, argument); });
});

emscripten::val functionFor(int id)
{
    // Takes over the reference that Emval.toHandle created, so it is released with the val.
    return emscripten::val::take_ownership(makeJsFunction(id));
}

}

EMSCRIPTEN_BINDINGS(tovik_callbacks)
{
    emscripten::function("invokeCppCallback", &invokeCppCallback);
}

JsCallback::JsCallback(std::function<void(emscripten::val)> body)
    : m_id(g_nextId++)
    , m_function(functionFor(m_id))
{
    table().emplace(m_id, Entry { std::move(body), false });
}

JsCallback::~JsCallback()
{
    // Ids come from a rising counter, so a leftover JavaScript function does not reach a newer
    // callback's entry.
    table().erase(m_id);
}

emscripten::val JsCallback::once(std::function<void(emscripten::val)> body)
{
    int id = g_nextId++;
    table().emplace(id, Entry { std::move(body), true });
    return functionFor(id);
}

}
