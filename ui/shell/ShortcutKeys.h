#pragma once

#include "shell/Shortcuts.h"

#include <functional>

namespace tovik {

// Watches the whole window for the shortcut table's keys and hands each action to `act`, which
// answers whether it did something: a key that did is taken from the page, one that did not (a
// zoom key in a plain browser, which zooms the page itself) goes on as usual. Keys an input
// method is composing, or that something nearer the focus took, are left alone. Call while
// building a view; the watcher goes with it.
void watchShortcuts(std::function<bool(ShortcutAction)> act);

}
