#pragma once

#include <string>

namespace tovik {

// A presence nobody can vouch for now (the link to the service is away): drawn as an empty ring.
inline constexpr const char* unknownPresence = "UNKNOWN";

// The caption of a presence: "ONLINE" → "Online", "IDLE" → "Не на месте", "DND" → "Не беспокоить",
// "OFFLINE" → "Offline", unknownPresence → "Статус неизвестен"; any other value is shown as it came.
std::string presenceLabel(const std::string& status);

}
