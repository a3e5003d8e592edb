/*
 * Describes each icon as a few SVG shapes and leaves size and drawing to lineIcon. The coordinates
 * are the same at any size and are laid out around the point 12, 12; a new icon should keep to
 * that range to match the others.
 */
#include "shell/settings/SettingsIcons.h"

#include "dom/Builder.h"
#include "look/IconShapes.h"
#include "look/LineIcon.h"

namespace tovik {

dom::Node personIcon(int size)
{
    // The head spans 4 to 12 in height; the shoulders rise from 4, 21 to 12, 14 and fall to 20,
    // 21.
    return lineIcon(size, { iconCircle("12", "8", "4"), iconPath("M4 21c0-4.4 3.6-7 8-7s8 2.6 8 7") });
}

dom::Node gearIcon(int size)
{
    return lineIcon(size, { iconCircle("12", "12", "3"),
        iconPath("M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 "
             "1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 "
             "1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 "
             "1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 "
             "2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z") });
}

dom::Node monitorIcon(int size)
{
    // The screen ends at 3 + 14 = 17, where the stand starts; it drops 4 to the foot at 21.
    return lineIcon(size, { iconRect("2", "3", "20", "14", "2"), iconPath("M8 21h8M12 17v4") });
}

dom::Node bellIcon(int size)
{
    return lineIcon(size, { iconPath("M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9"), iconPath("M10.3 21a1.94 1.94 0 0 0 3.4 0") });
}

dom::Node padlockIcon(int size)
{
    // The shackle starts on the body's top edge at 11 and returns to it.
    return lineIcon(size, { iconRect("3", "11", "18", "11", "2"), iconPath("M7 11V7a5 5 0 0 1 10 0v4") });
}

dom::Node keyboardIcon(int size)
{
    // Each h.01 is a nearly zero-length stroke, which shows as a dot under round line caps.
    return lineIcon(size, { iconRect("2", "4", "20", "16", "2"), iconPath("M6 8h.01M10 8h.01M14 8h.01M18 8h.01M8 12h.01M12 12h.01M16 12h.01M7 16h10") });
}

dom::Node globeIcon(int size)
{
    return lineIcon(size, { iconCircle("12", "12", "10"), iconPath("M2 12h20"), iconPath("M12 2a15.3 15.3 0 0 1 4 10 15.3 15.3 0 0 1-4 10 15.3 15.3 0 0 1-4-10 15.3 15.3 0 0 1 4-10z") });
}

dom::Node infoIcon(int size)
{
    return lineIcon(size, { iconCircle("12", "12", "10"), iconPath("M12 16v-4M12 8h.01") });
}

}
