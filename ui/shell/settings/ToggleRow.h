#pragma once

#include "dom/Node.h"

#include <functional>
#include <string>

namespace tovik {

// One on-or-off choice of a settings section: its label over a short hint, and a switch at the
// row's end. The whole row is one button with the role "switch"; a click flips it. A disabled row
// is dimmed and takes no clicks. Build inside a view.
struct ToggleChoice {
    std::string label;
    std::function<std::string()> hint; // read as tracked fields
    std::function<bool()> on;          // read as tracked fields
    std::function<void(bool)> set;     // the new state, after a click
    std::function<bool()> enabled;     // empty: always
};

dom::Node toggleRow(ToggleChoice choice);

}
