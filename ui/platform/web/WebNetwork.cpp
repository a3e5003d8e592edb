/*
 * Registers callbacks for the window's "offline" event and removes them by id.
 */
#include "platform/web/WebNetwork.h"

#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

WebNetwork::ListenerId WebNetwork::onOffline(std::function<void()> callback)
{
    const ListenerId id = m_next++;
    auto listener = std::make_unique<JsCallback>([callback = std::move(callback)](val) { callback(); });
    val::global("window").call<void>("addEventListener", val("offline"), listener->function());
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void WebNetwork::removeListener(ListenerId id)
{
    auto it = m_listeners.find(id);
    if (it == m_listeners.end())
        return;
    // The browser matches listeners by function identity, so this must be the same function object
    // that was added, and it must be taken off before the erase destroys its callback.
    val::global("window").call<void>("removeEventListener", val("offline"), it->second->function());
    m_listeners.erase(it);
}

}
