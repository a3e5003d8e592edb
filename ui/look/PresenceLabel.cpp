/*
 * Finds the caption of a presence value in a small fixed table.
 */
#include "look/PresenceLabel.h"

#include <array>
#include <utility>

namespace tovik {

std::string presenceLabel(const std::string& status)
{
    static const std::array<std::pair<const char*, const char*>, 5> presenceLabels { {
        { "ONLINE", "Online" },
        { "IDLE", "Не на месте" },
        { "DND", "Не беспокоить" },
        { "OFFLINE", "Offline" },
        { unknownPresence, "Статус неизвестен" },
    } };
    for (const auto& [value, label] : presenceLabels) {
        // Compares text, not pointers, and exactly: "online" in lower case matches no row and
        // comes back as it is.
        if (status == value)
            return label;
    }
    return status;
}

}
