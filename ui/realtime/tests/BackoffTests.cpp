#include "realtime/ReconnectBackoff.h"

#include "platform/fake/FakeServices.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(ReconnectBackoff, SpreadsAroundDoublingBaseUpToCeiling)
{
    struct Step {
        double random;
        std::int64_t delay;
    };
    // floor(r*10) even shortens by floor(r * 0.5 * base), odd lengthens.
    const Step steps[] = {
        { 0.0, 1000 },   // n=0: nothing to spread
        { 0.75, 2750 },  // n=1: base 2000, odd, +750
        { 0.625, 2750 }, // n=2: base 4000, even, -1250
        { 0.875, 4500 }, // n=3: base 8000, even, -3500
        { 0.5, 5000 },   // n=4: capped
        { 0.0, 5000 },
    };
    ReconnectBackoff backoff;
    for (const auto& step : steps)
        EXPECT_EQ(backoff.nextDelay([&] { return step.random; }), step.delay) << "attempt " << backoff.attempts();

    backoff.reset();
    EXPECT_EQ(backoff.nextDelay([] { return 0.125; }), 1062); // n=0 again: odd, +floor(62.5)
    backoff.reset();
    EXPECT_EQ(backoff.nextDelay([] { return 0.25; }), 875); // even, -125
}

TEST(ReconnectBackoff, SeededSequenceStaysInItsRangesForever)
{
    SeededRandom random(20260101);
    ReconnectBackoff backoff;
    const std::pair<std::int64_t, std::int64_t> ranges[] = { { 500, 1500 }, { 1000, 3000 }, { 2000, 5000 }, { 4000, 5000 } };
    for (const auto& [low, high] : ranges) {
        auto delay = backoff.nextDelay([&] { return random.next(); });
        EXPECT_GE(delay, low);
        EXPECT_LE(delay, high);
    }
    // Hours of outage: the exponent must not overflow into zero or negative waits.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(backoff.nextDelay([&] { return random.next(); }), 5000) << "attempt " << i + 4;
}

}
}
