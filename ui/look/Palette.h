#pragma once

#include "api/Records.h"

#include <array>
#include <string>

namespace tovik {

// Colours are named as the stylesheet names them (custom property "--" + name): the sixteen
// palette tokens switch with the theme, the fixed colours do not.

inline constexpr std::array<const char*, 6> avatarPalette {
    "indigo-500", "emerald-500", "amber-500", "rose-500", "sky-500", "violet-500",
};

inline const char* presenceDotColor(Presence presence)
{
    switch (presence) {
    case Presence::Online:
        return "online";
    case Presence::Idle:
        return "yellow-500";
    case Presence::Dnd:
        return "danger";
    case Presence::Offline:
        break;
    }
    return "offline";
}

// The value that paints with a named colour: "var(--accent)".
inline std::string colorValue(const std::string& name)
{
    return "var(--" + name + ")";
}

}
