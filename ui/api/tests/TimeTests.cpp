/*
 * Checks the conversion between ISO 8601 text and milliseconds since 1970 from tables of inputs
 * and expected results. Parsing must give one instant for different spellings of it and nullopt
 * for text without a zone, with an impossible date or with trailing characters. Formatting is
 * checked together with parsing, so the two must stay inverses.
 */
#include "api/Time.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(IsoTime, ParsesZonesAndFractions)
{
    constexpr std::int64_t newYear = 1'767'225'600'000; // 2026-01-01T00:00:00.000Z
    // An offset is taken away to reach UTC: 18:30 at -0530 is 18:30 + 5:30 = 24:00, the start of
    // the next day. A fraction counts by its place, so .5 is 500 ms.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        { "2026-01-01T00:00:00.000Z", newYear },
        { "2026-01-01T00:00:00Z", newYear },
        { "2026-01-01T00:00Z", newYear },
        { "2026-01-01T03:00:00+03:00", newYear },
        { "2025-12-31T18:30:00.000-0530", newYear },
        { "2026-01-01T01:00:00+01", newYear },
        { "2026-01-01T00:00:00.1234567Z", newYear + 123 },
        { "2026-01-01t00:00:00.5z", newYear + 500 },
        { "2024-02-29T12:00:00Z", 1'709'208'000'000 },
        { "1969-12-31T23:59:59.999Z", -1 },
        { "2026-01-01T00:00:00", std::nullopt }, // no zone
        { "2026-01-01", std::nullopt },
        { "2025-02-29T00:00:00Z", std::nullopt },
        { "2026-13-01T00:00:00Z", std::nullopt },
        { "2026-01-01T24:00:00Z", std::nullopt },
        { "2026-01-01T00:00:00.Z", std::nullopt },
        { "2026-01-01T00:00:00Zjunk", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parseIsoTime(text), expected) << text;
}

TEST(IsoTime, WritesUtcWithMillisecondsAndReadsItBack)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        { 1'767'225'600'000, "2026-01-01T00:00:00.000Z" },
        { 1'709'208'000'042, "2024-02-29T12:00:00.042Z" },
        { 0, "1970-01-01T00:00:00.000Z" },
        { -1, "1969-12-31T23:59:59.999Z" },
    };
    // -1 covers times before 1970, which must borrow from the earlier second and end in 59.999.
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(formatIsoTime(ms), text);
        EXPECT_EQ(parseIsoTime(text), ms);
    }
}

}
}
