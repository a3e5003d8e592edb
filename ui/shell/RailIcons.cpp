#include "shell/RailIcons.h"

#include "dom/Builder.h"
#include "look/LineIcon.h"

#include <initializer_list>

namespace tovik {

using dom::El;
using dom::svg;

namespace {

El icon(std::initializer_list<dom::Node> shapes)
{
    return lineIcon(18, shapes);
}

dom::Node path(const char* d)
{
    return svg("path").attr("d", d);
}

dom::Node circle(const char* cx, const char* cy, const char* r)
{
    return svg("circle").attr("cx", cx).attr("cy", cy).attr("r", r);
}

}

dom::Node friendsIcon()
{
    return icon({ circle("9", "8", "3.5"), path("M2.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"), circle("17", "9", "2.5"),
        path("M17.5 14c2.5.3 4 2.3 4 5") });
}

dom::Node channelsIcon()
{
    return icon({ path("M4 5h16v11H10l-6 4z") });
}

dom::Node createSpaceIcon()
{
    return icon({ path("M12 5v14M5 12h14") });
}

dom::Node joinByInviteIcon()
{
    return icon({ path("M14 4h5v16h-5"), path("M3 12h11M10 8l4 4-4 4") });
}

}
