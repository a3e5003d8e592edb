/*
 * Parses the ISO text to milliseconds, converts those to local calendar time and prints hour and
 * minute; failure at either step gives an empty string.
 */
#include "chat/MessageTime.h"

#include "api/LocalTime.h"
#include "api/Time.h"

#include <cstdio>

namespace tovik {

std::string clockTime(const std::string& isoTime)
{
    std::optional<std::int64_t> ms = parseIsoTime(isoTime);
    if (!ms)
        return {};
    std::optional<std::tm> local = localCalendar(*ms);
    if (!local)
        return {};
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local->tm_hour, local->tm_min);
    return text;
}

}
