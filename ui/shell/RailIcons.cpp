/*
 * Builds the rail's icons from circles and path strings, all through one helper that fixes their
 * size.
 */
#include "shell/RailIcons.h"

#include "dom/Builder.h"
#include "look/IconShapes.h"
#include "look/LineIcon.h"

#include <initializer_list>

namespace tovik {

using dom::El;

namespace {

El icon(std::initializer_list<dom::Node> shapes)
{
    return lineIcon(18, shapes);
}

}

dom::Node friendsIcon()
{
    return icon({ iconCircle("9", "8", "3.5"), iconPath("M2.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"), iconCircle("17", "9", "2.5"),
        iconPath("M17.5 14c2.5.3 4 2.3 4 5") });
}

dom::Node channelsIcon()
{
    return icon({ iconPath("M4 5h16v11H10l-6 4z") });
}

dom::Node createSpaceIcon()
{
    return icon({ iconPath("M12 5v14M5 12h14") });
}

dom::Node joinByInviteIcon()
{
    // The shaft ends at 14,12, the same point as the arrowhead's tip, in the open side of the
    // door.
    return icon({ iconPath("M14 4h5v16h-5"), iconPath("M3 12h11M10 8l4 4-4 4") });
}

}
