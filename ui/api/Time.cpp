/*
 * Converts between ISO 8601 text and milliseconds since the Unix epoch by integer arithmetic
 * alone, independent of the computer's time zone. Reading moves a Cursor over the text, checks the
 * ranges, turns the date into a day count and takes off the zone offset. Writing splits the
 * milliseconds into days and the rest of a day, then turns the days back into a date. The two date
 * functions are inverses, and both count years from March.
 */
#include "api/Time.h"

#include <cstdio>

namespace tovik {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count to the previous year, so a leap day comes last in its year and
    // shifts no other month. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is moved down first: year -1 belongs to
    // era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil. Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence
// January 1; the final (m <= 2) turns 1969 into 1970.
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool isLeap(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, since it indexes the table.
unsigned daysInMonth(std::int64_t y, unsigned m)
{
    static const unsigned days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Refers to the caller's text, which must outlive it. A failed number() does not give back the
// digits it took, so the parser gives up instead of trying another form.
class Cursor {
public:
    explicit Cursor(const std::string& text) : m_text(text) { }

    bool atEnd() const { return m_pos == m_text.size(); }
    // The '\0' at the end is neither a digit nor a character the parser asks for, so its checks
    // need no end test of their own.
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool digit() const { return peek() >= '0' && peek() <= '9'; }
    // Exactly `count` digits.
    bool number(int count, unsigned& out)
    {
        out = 0;
        for (int i = 0; i < count; ++i) {
            if (!digit())
                return false;
            out = out * 10 + static_cast<unsigned>(m_text[m_pos++] - '0');
        }
        return true;
    }

private:
    const std::string& m_text;
    std::size_t m_pos { 0 };
};

}

std::optional<std::int64_t> parseIsoTime(const std::string& text)
{
    Cursor in(text);
    unsigned year, month, day, hour, minute, second = 0, millis = 0;
    if (!in.number(4, year) || !in.take('-') || !in.number(2, month) || !in.take('-') || !in.number(2, day))
        return std::nullopt;
    if (!(in.take('T') || in.take('t') || in.take(' ')))
        return std::nullopt;
    if (!in.number(2, hour) || !in.take(':') || !in.number(2, minute))
        return std::nullopt;
    if (in.take(':')) {
        if (!in.number(2, second))
            return std::nullopt;
        if (in.take('.') || in.take(',')) {
            if (!in.digit())
                return std::nullopt;
            // The first digit counts hundreds of milliseconds: ".5" gives 500, and ".1234" gives
            // 100 + 20 + 3 + 0, as scale has reached 0 by the fourth digit.
            unsigned scale = 100;
            while (in.digit()) {
                unsigned digitValue;
                in.number(1, digitValue);
                millis += digitValue * scale;
                scale /= 10;
            }
        }
    }
    // The month is tested before daysInMonth uses it as an index. A leap second, written as 60, is
    // refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    std::int64_t offsetMinutes = 0;
    if (in.take('Z') || in.take('z')) {
    } else if (in.peek() == '+' || in.peek() == '-') {
        const bool negative = in.peek() == '-';
        in.take(in.peek());
        unsigned offHours, offMinutes = 0;
        if (!in.number(2, offHours))
            return std::nullopt;
        // The hours may be followed by ":MM", "MM" or nothing; a lone third digit, as in "+030",
        // is refused.
        if (in.take(':')) {
            if (!in.number(2, offMinutes))
                return std::nullopt;
        } else if (in.digit() && !in.number(2, offMinutes)) {
            return std::nullopt;
        }
        if (offHours > 23 || offMinutes > 59)
            return std::nullopt;
        offsetMinutes = (negative ? -1 : 1) * static_cast<std::int64_t>(offHours * 60 + offMinutes);
    } else {
        return std::nullopt; // a time without a zone is ambiguous
    }
    if (!in.atEnd())
        return std::nullopt;

    const std::int64_t days = daysFromCivil(year, month, day);
    // The text gives local time, so the offset is subtracted to reach UTC: 03:00+03:00 is 10800 -
    // 180 * 60, or second 0 of the day.
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    return seconds * 1000 + millis;
}

std::string formatIsoTime(std::int64_t epochMs)
{
    std::int64_t days = epochMs / 86'400'000;
    std::int64_t rest = epochMs % 86'400'000;
    // The remainder keeps the sign of epochMs, so a time before 1970 borrows a day: -1 becomes day
    // -1 with rest 86399999, written 1969-12-31T23:59:59.999Z.
    if (rest < 0) {
        rest += 86'400'000;
        --days;
    }
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ", static_cast<long long>(year), month, day,
        static_cast<unsigned>(rest / 3'600'000), static_cast<unsigned>(rest / 60'000 % 60),
        static_cast<unsigned>(rest / 1000 % 60), static_cast<unsigned>(rest % 1000));
    return text;
}

}
