#pragma once

#include <string>

namespace tovik {

// The caption of a presence: "ONLINE" → "Online", "IDLE" → "Не на месте", "DND" → "Не беспокоить",
// "OFFLINE" → "Offline"; any other value is shown as it came.
std::string presenceLabel(const std::string& status);

}
