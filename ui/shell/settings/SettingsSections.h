#pragma once

#include "dom/Node.h"

#include <array>
#include <string>

namespace tovik {

// One entry of the settings dialog's section list.
struct SettingsSection {
    const char* id;
    const char* label;
    dom::Node (*icon)(int size);
};

// In display order. "profile", "settings", "appearance", "notifications", "hotkeys" and "about" have content;
// the others are announced with a placeholder.
extern const std::array<SettingsSection, 8> settingsSections;

}
