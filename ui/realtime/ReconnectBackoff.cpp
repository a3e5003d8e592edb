#include "realtime/ReconnectBackoff.h"

#include <algorithm>
#include <cmath>

namespace tovik {

std::int64_t ReconnectBackoff::nextDelay(const std::function<double()>& random)
{
    // Past a few doublings the ceiling decides anyway; holding the exponent there keeps the
    // arithmetic finite however long an outage lasts.
    int exponent = std::min(m_attempts, 20);
    if (m_attempts < 1'000'000)
        ++m_attempts;
    double base = firstDelayMs * std::ldexp(1.0, exponent);
    double r = random();
    double deviation = std::floor(r * randomisation * base);
    double delay = (static_cast<std::int64_t>(std::floor(r * 10)) % 2 == 0) ? base - deviation : base + deviation;
    return static_cast<std::int64_t>(std::min(delay, static_cast<double>(ceilingMs)));
}

}
