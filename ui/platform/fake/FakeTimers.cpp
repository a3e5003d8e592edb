/*
 * Keeps pending callbacks in a map sorted by due time and id, with a second map from id to due
 * time that lets clearTimeout() rebuild the sorted key, so both must hold the same timers.
 */
#include "platform/fake/FakeTimers.h"

#include <algorithm>

namespace tovik {

TimerId FakeTimers::setTimeout(std::int64_t delayMs, std::function<void()> callback)
{
    TimerId id = m_nextId++;
    std::int64_t due = m_now + (delayMs < 0 ? 0 : delayMs);
    m_timers.emplace(std::make_pair(due, id), std::move(callback));
    m_dueById.emplace(id, due);
    return id;
}

void FakeTimers::clearTimeout(TimerId id)
{
    auto it = m_dueById.find(id);
    if (it == m_dueById.end())
        return;
    m_timers.erase(std::make_pair(it->second, id));
    m_dueById.erase(it);
}

void FakeTimers::advance(std::int64_t ms)
{
    std::int64_t target = m_now + ms;
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        // Taken out of both maps before it runs, so the callback may set or clear timers, even its
        // own id, without disturbing the loop.
        auto node = m_timers.extract(m_timers.begin());
        m_dueById.erase(node.key().second);
        m_now = node.key().first;
        node.mapped()();
    }
    // A callback may have moved the clock past the target (skipAhead, standing for work that
    // takes time): time never runs back.
    m_now = std::max(m_now, target);
}

std::int64_t FakeTimers::nextDelay() const
{
    return m_timers.empty() ? -1 : m_timers.begin()->first.first - m_now;
}

}
