/*
 * Runs timers and descriptor callbacks on the caller's thread, and only inside runUntil() or
 * runFor(). Timers are sorted by due time and id; a second map from id to due time lets
 * clearTimeout() rebuild the key.
 */
#include "realtime/tests/wire/PosixLoop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tovik::wire {

std::int64_t PosixLoop::now() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TimerId PosixLoop::setTimeout(std::int64_t delayMs, std::function<void()> callback)
{
    TimerId id = m_nextId++;
    std::int64_t due = now() + std::max<std::int64_t>(delayMs, 0);
    // The id in the key keeps timers due in the same millisecond apart and runs them in the order
    // they were set.
    m_timers.emplace(std::make_pair(due, id), std::move(callback));
    m_dueById.emplace(id, due);
    return id;
}

void PosixLoop::clearTimeout(TimerId id)
{
    auto it = m_dueById.find(id);
    if (it == m_dueById.end())
        return;
    m_timers.erase(std::make_pair(it->second, id));
    m_dueById.erase(it);
}

void PosixLoop::watch(int fd, std::function<void()> onReadable)
{
    m_watched[fd] = std::move(onReadable);
}

void PosixLoop::unwatch(int fd)
{
    m_watched.erase(fd);
}

void PosixLoop::runDueTimers()
{
    // The clock is read once, so a callback that keeps setting zero-delay timers cannot hold this
    // loop for ever.
    std::int64_t current = now();
    while (!m_timers.empty() && m_timers.begin()->first.first <= current) {
        // The entry leaves both maps before its callback runs, so the callback may set or clear
        // timers freely.
        auto node = m_timers.extract(m_timers.begin());
        m_dueById.erase(node.key().second);
        node.mapped()();
    }
}

bool PosixLoop::runUntil(const std::function<bool()>& done, std::int64_t limitMs)
{
    std::int64_t deadline = now() + limitMs;
    for (;;) {
        runDueTimers();
        if (done())
            return true;
        std::int64_t current = now();
        if (current >= deadline)
            return false;
        // The cap has `done` checked again about every 50 ms even when nothing happens; a timer
        // due in 30 ms shortens the wait to 30.
        std::int64_t wait = std::min<std::int64_t>(deadline - current, 50);
        if (!m_timers.empty())
            wait = std::clamp<std::int64_t>(m_timers.begin()->first.first - current, 0, wait);
        std::vector<pollfd> fds;
        for (const auto& [fd, callback] : m_watched)
            fds.push_back(pollfd { fd, POLLIN, 0 });
        ::poll(fds.data(), fds.size(), static_cast<int>(wait));
        for (const auto& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // An earlier callback in this round may have unwatched this descriptor.
            auto it = m_watched.find(p.fd);
            if (it == m_watched.end())
                continue;
            auto callback = it->second; // the callback may unwatch itself
            callback();
        }
    }
}

void PosixLoop::runFor(std::int64_t ms)
{
    runUntil([] { return false; }, ms);
}

}
