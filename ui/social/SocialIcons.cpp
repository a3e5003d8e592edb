/*
 * Draws each icon from a few outline shapes given as coordinates, passing them through one helper
 * so that all of them share the line style and the "icon" class.
 */
#include "social/SocialIcons.h"

#include "dom/Builder.h"
#include "look/IconShapes.h"
#include "look/LineIcon.h"

#include <initializer_list>

namespace tovik {

using dom::El;

namespace {

El icon(int size, std::initializer_list<dom::Node> shapes)
{
    return lineIcon(size, shapes).cls("icon");
}

}

dom::Node personPlusIcon(int size)
{
    return icon(size, { iconCircle("9", "8", "4"), iconPath("M2 21c0-4 3.1-7 7-7s7 3 7 7"),
        iconPath("M19 8v6M16 11h6") });
}

dom::Node checkIcon(int size)
{
    return icon(size, { iconPath("M20 6L9 17l-5-5") });
}

dom::Node copyIcon(int size)
{
    return icon(size, { iconRect("9", "9", "12", "12", "2"),
        iconPath("M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1") });
}

dom::Node hashIcon(int size)
{
    return icon(size, { iconPath("M4 9h16M4 15h16M10 3L8 21M16 3l-2 18") });
}

dom::Node speakerIcon(int size)
{
    return icon(size, { iconPath("M11 5L6 9H2v6h4l5 4z"), iconPath("M15.5 8.5a5 5 0 0 1 0 7"), iconPath("M19 5a10 10 0 0 1 0 14") });
}

dom::Node plusIcon(int size)
{
    return icon(size, { iconPath("M12 5v14M5 12h14") });
}

dom::Node loaderIcon(int size)
{
    // The arc starts at (21, 12) and takes the long way round a circle of radius 9 to (14.8, 3.4),
    // which leaves the gap at the upper right that makes spinning visible.
    return icon(size, { iconPath("M21 12a9 9 0 1 1-6.2-8.6") });
}

}
