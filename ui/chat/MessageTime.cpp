/*
 * Turns an ISO timestamp into local hours and minutes, giving an empty string when parsing or the
 * local-time conversion fails.
 */
#include "chat/MessageTime.h"

#include "api/Time.h"

#include <cstdio>
#include <ctime>

namespace tovik {

std::string clockTime(const std::string& isoTime)
{
    std::optional<std::int64_t> ms = parseIsoTime(isoTime);
    if (!ms)
        return {};
    // Floor to whole seconds, also before 1970.
    std::int64_t seconds = *ms / 1000 - (*ms % 1000 < 0 ? 1 : 0);
    // For -1 ms the floor gives 0 - 1 = -1 s, where plain division would round up to 0.
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local {};
    if (!localtime_r(&when, &local))
        return {};
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
    return text;
}

}
