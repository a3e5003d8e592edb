#pragma once

#include <string_view>
#include <vector>

namespace tovik::window {

// What the engine reports about the place a person asked for a context menu on.
struct EditContext {
    bool editable = false;      // a text field or other editable content
    bool hasSelection = false;  // selected text there
    // The engine's verdicts: it refuses cutting and copying a hidden password, for one.
    bool canCut = false;
    bool canCopy = false;
    bool canPaste = false;
};

enum class EditCommand { Cut, Copy, Paste, SelectAll };

struct EditEntry {
    EditCommand command;
    std::string_view label;

    bool operator==(const EditEntry&) const = default;
};

// The window's own context menu for that place, in menu order: cut, copy, paste and select all
// where they apply, and nothing at all (no menu) away from text. The engine's own menu, with its
// page navigation, saving and inspecting, is never shown.
std::vector<EditEntry> editMenuFor(const EditContext& context);

}
