#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tovik {

// Points in time as the user reads them: in the computer's own time zone (the browser's in the
// program, the TZ setting natively).

// The local calendar fields of a point in time, or none outside the span the program shows
// (1901-12-14 to 2038-01-18 UTC: what a 32-bit time_t, as on wasm32, holds). Times outside it are
// a service's mistake or a hostile value and would otherwise wrap round into a wrong clock time.
std::optional<std::tm> localCalendar(std::int64_t epochMs);

// The Russian short date of the local day: two-digit day, month, four-digit year ("05.01.2026");
// empty outside the span above.
std::string formatLocalDate(std::int64_t epochMs);

}
