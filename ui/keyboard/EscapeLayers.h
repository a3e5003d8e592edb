#pragma once

#include <functional>

namespace tovik {

// Makes the view being built close on Escape (a dialog, a panel, a sheet). Of all such views one
// press closes only the one opened last, and none when something nearer the focus took the key
// first (an editor that cancels its edit calls preventDefault). The registration goes with the
// view. Call while building a view.
void closeOnEscape(std::function<void()> close);

}
