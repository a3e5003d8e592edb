#include "api/LocalTime.h"

#include <cstdio>
#include <limits>

namespace tovik {

std::optional<std::tm> localCalendar(std::int64_t epochMs)
{
    // Floor division, so that times before 1970 land in the right second.
    std::int64_t seconds = epochMs / 1000;
    if (epochMs % 1000 < 0)
        --seconds;
    // A day inside the 32-bit bounds, so that no zone offset carries the local time across them.
    constexpr std::int64_t margin = 24 * 60 * 60;
    if (seconds < std::numeric_limits<std::int32_t>::min() + margin || seconds > std::numeric_limits<std::int32_t>::max() - margin)
        return std::nullopt;
    // localtime_r follows the browser's zone under emscripten and TZ natively.
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!localtime_r(&when, &local))
        return std::nullopt;
    return local;
}

std::string formatLocalDate(std::int64_t epochMs)
{
    std::optional<std::tm> local = localCalendar(epochMs);
    if (!local)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", local->tm_mday, local->tm_mon + 1, local->tm_year + 1900);
    return text;
}

}
