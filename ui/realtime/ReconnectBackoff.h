#pragma once

#include <cstdint>
#include <functional>

namespace tovik {

// The wait before each reconnection attempt: 1000 ms doubled per consecutive attempt, spread by
// up to half either way, never above 5000 ms.
class ReconnectBackoff {
public:
    static constexpr std::int64_t firstDelayMs = 1000;
    static constexpr std::int64_t ceilingMs = 5000;
    static constexpr double randomisation = 0.5;

    // The delay for the next attempt; counts that attempt. `random` yields values in [0, 1).
    std::int64_t nextDelay(const std::function<double()>& random);
    void reset() { m_attempts = 0; }
    int attempts() const { return m_attempts; }

private:
    int m_attempts { 0 };
};

}
