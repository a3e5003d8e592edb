#pragma once

#include "dom/Node.h"

namespace tovik {

// The settings dialog's line icons, drawn in the current text colour at `size` pixels.
dom::Node personIcon(int size = 16);
dom::Node gearIcon(int size = 16);
dom::Node monitorIcon(int size = 16);
dom::Node bellIcon(int size = 16);
dom::Node padlockIcon(int size = 16);
dom::Node keyboardIcon(int size = 16);
dom::Node globeIcon(int size = 16);
dom::Node infoIcon(int size = 16); // a letter i in a circle
dom::Node closeIcon(int size = 18); // the dialog's close cross

}
