#pragma once

#include "platform/Timers.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace tovik::wire {

// A real-time event loop for native tests against real peers: wall-clock timers and readiness
// of file descriptors, run on the test's thread until a condition holds.
class PosixLoop final : public Timers {
public:
    std::int64_t now() const override;
    TimerId setTimeout(std::int64_t delayMs, std::function<void()> callback) override;
    void clearTimeout(TimerId id) override;

    void watch(int fd, std::function<void()> onReadable);
    void unwatch(int fd);

    // Runs timers and descriptor callbacks until `done` holds (true) or `limitMs` passes (false).
    bool runUntil(const std::function<bool()>& done, std::int64_t limitMs);
    // Runs everything that happens within `ms`.
    void runFor(std::int64_t ms);

private:
    void runDueTimers();

    TimerId m_nextId { 1 };
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> m_timers;
    std::map<TimerId, std::int64_t> m_dueById;
    std::map<int, std::function<void()>> m_watched;
};

}
