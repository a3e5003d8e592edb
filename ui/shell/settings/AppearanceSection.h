#pragma once

#include "dom/Node.h"
#include "shell/PreferencesStore.h"

namespace tovik {

// "Внешний вид": the light and the dark theme as two cards; a click switches the window's palette
// at once and keeps the choice. Build inside a view.
dom::Node appearanceSection(PreferencesStore& preferences);

}
