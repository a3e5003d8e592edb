/*
 * Formats instants under different local zones and compares the dates, including a year boundary,
 * an instant before 1970 and years with no date to show.
 */
#include "api/LocalTime.h"

#include "api/Time.h"
#include "platform/fake/ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(LocalDate, IsTheDayOfTheLocalZoneWithTwoDigitDayAndMonth)
{
    const std::int64_t instant = *parseIsoTime("2026-01-04T20:30:00.000Z");
    {
        // POSIX zone strings count hours west of Greenwich, so "JST-9" is UTC+9 and "EST5" is
        // UTC-5: 20:30 becomes 05:30 the next day here and 15:30 the same day below.
        ScopedTimeZone tokyo("JST-9");
        EXPECT_EQ(formatLocalDate(instant), "05.01.2026") << "already the fifth in UTC+9";
    }
    {
        ScopedTimeZone newYork("EST5");
        EXPECT_EQ(formatLocalDate(instant), "04.01.2026");
        EXPECT_EQ(formatLocalDate(*parseIsoTime("2027-01-01T04:59:59.999Z")), "31.12.2026") << "the year follows the zone";
    }
    ScopedTimeZone utc("UTC0");
    EXPECT_EQ(formatLocalDate(*parseIsoTime("1969-12-31T23:59:59.999Z")), "31.12.1969") << "before the epoch";
    for (const char* absurd : { "0000-01-01T00:00:00.000Z", "9999-12-31T00:00:00.000Z", "1900-06-01T00:00:00.000Z" })
        EXPECT_EQ(formatLocalDate(*parseIsoTime(absurd)), "") << absurd << " lies outside the span a 32-bit clock holds";
}

}
}
