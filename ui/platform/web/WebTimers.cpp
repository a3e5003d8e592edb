/*
 * Runs one-shot timers on the browser's setTimeout. Each entry lives in m_pending until it fires
 * or is cleared, whichever comes first.
 */
#include "platform/web/WebTimers.h"

#include <cmath>
#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

std::int64_t WebTimers::now() const
{
    return static_cast<std::int64_t>(std::floor(val::global("Date").call<double>("now")));
}

TimerId WebTimers::setTimeout(std::int64_t delayMs, std::function<void()> callback)
{
    const TimerId id = m_nextId++;
    auto& pending = m_pending[id];
    pending.callback = std::move(callback);
    pending.fire = std::make_unique<JsCallback>([this, id](val) {
        auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        // The callback is moved out and the entry erased before the call, so it may set or clear
        // timers freely, and clearing its own id does nothing.
        auto callback = std::move(it->second.callback);
        m_pending.erase(it);
        callback();
    });
    // A negative delay counts as 0.
    const double delay = static_cast<double>(delayMs < 0 ? 0 : delayMs);
    pending.browserId = val::global().call<int>("setTimeout", pending.fire->function(), delay);
    return id;
}

void WebTimers::clearTimeout(TimerId id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    val::global().call<void>("clearTimeout", it->second.browserId);
    m_pending.erase(it);
}

}
