#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovik {

// Points in time travel as ISO 8601 text with a date, a time and a zone ("Z", "+03:00",
// "-0530", "+03"). Seconds and fractions are optional; fractions beyond milliseconds are cut.
// Returns milliseconds since the Unix epoch (UTC), or none for text that is not such a time.
std::optional<std::int64_t> parseIsoTime(const std::string& text);

// The form this program writes: YYYY-MM-DDTHH:MM:SS.sssZ, always UTC.
std::string formatIsoTime(std::int64_t epochMs);

}
