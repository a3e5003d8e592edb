#pragma once

#include "dom/Node.h"

#include <string>
#include <vector>

namespace tovik {

// A key with its modifiers, as a shortcut names it. A chord matches a key press when the
// modifiers are exactly these and the key is one of `keys` (what the layout types: "/", "=",
// "ArrowUp") or one of `codes` (the physical key: "KeyM", so that Ctrl+Shift+M works with the
// Russian layout on, where that key types "Ь").
struct KeyChord {
    bool ctrl { false };
    bool alt { false };
    bool shift { false };
    std::vector<std::string> keys;
    std::vector<std::string> codes;
    // Whether Shift may be held or not (Ctrl++ is Ctrl+Shift+= on most layouts).
    bool anyShift { false };

    bool matches(const dom::Event& event) const;
};

}
