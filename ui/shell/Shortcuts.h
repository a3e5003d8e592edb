#pragma once

#include "dom/Node.h"
#include "keyboard/KeyChord.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik {

// What a shortcut of the window does. Keys that act where they are pressed (Enter in the composer,
// arrows in a list, Escape) are listed in the table too, with no action of the window's own.
enum class ShortcutAction {
    None,
    PreviousConversation,
    NextConversation,
    PreviousUnread,
    NextUnread,
    ToggleMute,
    ToggleDeafen,
    ShortcutSheet,
    ZoomIn,
    ZoomOut,
    ZoomReset,
};

// One line of the shortcut sheet.
struct Shortcut {
    std::string group;             // the heading it is listed under
    // The keys pressed together, as printed on them: {"Ctrl", "Shift", "M"}; {"↑ ↓"} is either arrow.
    std::vector<std::string> keys;
    std::string label;
    ShortcutAction action { ShortcutAction::None };
    KeyChord chord;                // what the window's key handling matches; only with an action
};

// Every shortcut in the sheet's order, grouped by consecutive `group`: the one table the sheet
// and the window's key handling both read.
const std::vector<Shortcut>& shortcutTable();

// The window's action for a key press, if it is one of the table's.
std::optional<ShortcutAction> shortcutFor(const dom::Event& event);

}
