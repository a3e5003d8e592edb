#include "api/LocalTime.h"

#include <cstdio>
#include <ctime>

namespace tovik {

namespace {

// Floor division, so that times before 1970 land in the right second.
std::time_t epochSeconds(std::int64_t epochMs)
{
    std::int64_t seconds = epochMs / 1000;
    if (epochMs % 1000 < 0)
        --seconds;
    return static_cast<std::time_t>(seconds);
}

}

std::string formatLocalDate(std::int64_t epochMs)
{
    // localtime_r follows the browser's zone under emscripten and TZ natively.
    const std::time_t seconds = epochSeconds(epochMs);
    std::tm local {};
    if (!localtime_r(&seconds, &local))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

}
