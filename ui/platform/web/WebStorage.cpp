/*
 * Reads and writes text in the page's localStorage through small JavaScript helpers that swallow
 * exceptions. A caller of set() or remove() therefore gets no sign that the browser refused.
 */
#include "platform/web/WebStorage.h"

#include <emscripten.h>
#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

namespace {

// Even reaching window.localStorage can throw, so every access sits inside try.
EM_JS(emscripten::EM_VAL, storageGet, (emscripten::EM_VAL keyHandle), {
    try {
        return Emval.toHandle(window.localStorage.getItem(Emval.toValue(keyHandle)));
    } catch (error) {
        // The same answer getItem gives for a missing key, so get() need not tell the two apart.
        return Emval.toHandle(null);
    }
});

EM_JS(void, storageSet, (emscripten::EM_VAL keyHandle, emscripten::EM_VAL valueHandle), {
    try {
        window.localStorage.setItem(Emval.toValue(keyHandle), Emval.toValue(valueHandle));
    } catch (error) {
    }
});

EM_JS(void, storageRemove, (emscripten::EM_VAL keyHandle), {
    try {
        window.localStorage.removeItem(Emval.toValue(keyHandle));
    } catch (error) {
    }
});

}

std::optional<std::string> WebStorage::get(const std::string& key) const
{
    val value = val::take_ownership(storageGet(val(key).as_handle()));
    // Null is the absent case; a stored empty string is still a string and is returned as such.
    if (!value.isString())
        return std::nullopt;
    return value.as<std::string>();
}

void WebStorage::set(const std::string& key, const std::string& value)
{
    storageSet(val(key).as_handle(), val(value).as_handle());
}

void WebStorage::remove(const std::string& key)
{
    storageRemove(val(key).as_handle());
}

}
