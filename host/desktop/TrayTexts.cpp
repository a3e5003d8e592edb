/*
 * Builds the tray's badge and tooltip from the values passed in, keeping no state; a negative
 * count is treated as 0 in both.
 */
#include "desktop/TrayTexts.h"

namespace tovik::desktop {

std::string trayBadgeText(int unread)
{
    if (unread <= 0)
        return {};
    return unread > 99 ? "99+" : std::to_string(unread);
}

std::string trayToolTip(const TrayState& state)
{
    std::string text = "Tovik";
    if (state.unread > 0)
        text += "\nНепрочитанных разговоров: " + std::to_string(state.unread);
    if (state.doNotDisturb)
        text += "\nНе беспокоить";
    return text;
}

}
