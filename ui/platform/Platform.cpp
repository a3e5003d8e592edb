/*
 * Holds the process-wide pointer to the installed services and runs one-shot timers through it.
 */
#include "platform/Platform.h"

#include <cassert>

namespace tovik {

namespace {
Platform* g_platform = nullptr;
}

Platform& platform()
{
    assert(g_platform && "installPlatform first");
    return *g_platform;
}

void installPlatform(Platform* platform)
{
    g_platform = platform;
}

void Timer::start(std::int64_t delayMs, std::function<void()> callback)
{
    stop();
    m_id = platform().timers.setTimeout(delayMs, [this, callback = std::move(callback)] {
        // Zeroed before the callback runs: a callback that calls start() again would otherwise
        // have its new id wiped.
        m_id = 0;
        callback();
    });
}

void Timer::stop()
{
    if (m_id != 0) {
        platform().timers.clearTimeout(m_id);
        m_id = 0;
    }
}

}
