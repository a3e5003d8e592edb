#pragma once

#include "dom/Node.h"
#include "shell/PreferencesStore.h"

namespace tovik {

// "Внешний вид": the light and the dark theme as two cards, a click switching the window's palette
// at once; and the chat's text size, 12 to 24 px, on a slider. Both choices are kept. Build inside
// a view.
dom::Node appearanceSection(PreferencesStore& preferences);

}
