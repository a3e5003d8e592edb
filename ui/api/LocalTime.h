#pragma once

#include <cstdint>
#include <string>

namespace tovik {

// Points in time as the user reads them: in the computer's own time zone (the browser's in the
// program, the TZ setting natively).

// The Russian short date of the local day: two-digit day, month, four-digit year ("05.01.2026").
std::string formatLocalDate(std::int64_t epochMs);

}
