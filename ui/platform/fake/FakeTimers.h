#pragma once

#include "platform/Timers.h"

#include <map>
#include <utility>

namespace tovik {

// Virtual time: nothing fires until the test advances the clock.
class FakeTimers final : public Timers {
public:
    static constexpr std::int64_t startTime = 1'767'225'600'000; // 2026-01-01T00:00:00.000Z

    std::int64_t now() const override { return m_now; }
    TimerId setTimeout(std::int64_t delayMs, std::function<void()> callback) override;
    void clearTimeout(TimerId id) override;

    // Moves the clock forward, firing every timer that falls due on the way in order of due time
    // (timers set by callbacks included).
    void advance(std::int64_t ms);
    // Moves the clock forward without firing anything, as a browser does while it holds back the
    // timers of a hidden page; what fell due fires at the next advance or runDue.
    void skipAhead(std::int64_t ms) { m_now += ms; }
    // Fires whatever is due now without moving the clock.
    void runDue() { advance(0); }
    std::size_t pendingCount() const { return m_timers.size(); }
    // Delay until the next timer fires, or -1 when none is set.
    std::int64_t nextDelay() const;

private:
    std::int64_t m_now { startTime };
    TimerId m_nextId { 1 };
    // Ordered by (due time, creation order).
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> m_timers;
    std::map<TimerId, std::int64_t> m_dueById;
};

}
