#pragma once

#include "dom/Node.h"

#include <functional>

namespace tovik {

// The shortcut table as a person reads it: one block per group, each line the keys and what
// they do. Shown by the Ctrl+/ sheet and by the settings dialog's "Горячие клавиши".
dom::Node shortcutSheet();

// The sheet over the main layout: a dimming layer around a panel headed "Горячие клавиши".
// Escape, the close button or a press on the layer call `close`. Build inside a view.
dom::Node shortcutSheetDialog(std::function<void()> close);

}
