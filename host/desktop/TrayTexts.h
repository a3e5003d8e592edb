#pragma once

#include <string>

namespace tovik::desktop {

// What the tray shows of the signed-in user; both are cleared when the signed-in period ends, so
// nothing of them is left for the next person.
struct TrayState {
    // Conversations with unread messages, as the interface counts them.
    int unread = 0;
    // "Не беспокоить": notifications are held while it is on.
    bool doNotDisturb = false;
};

// The count drawn on the tray icon: nothing at 0, up to "99", then "99+".
std::string trayBadgeText(int unread);

// The icon's tooltip: the product's name, then the unread count and "Не беспокоить" when they apply.
std::string trayToolTip(const TrayState& state);

}
