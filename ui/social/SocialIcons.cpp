#include "social/SocialIcons.h"

#include "dom/Builder.h"
#include "look/LineIcon.h"

#include <initializer_list>
#include <string>

namespace tovik {

using dom::El;
using dom::svg;

namespace {

El icon(int size, std::initializer_list<dom::Node> shapes)
{
    return lineIcon(size, shapes).cls("icon");
}

dom::Node path(const char* d)
{
    return svg("path").attr("d", d);
}

}

dom::Node personPlusIcon(int size)
{
    return icon(size, { svg("circle").attr("cx", "9").attr("cy", "8").attr("r", "4"), path("M2 21c0-4 3.1-7 7-7s7 3 7 7"),
        path("M19 8v6M16 11h6") });
}

dom::Node checkIcon(int size)
{
    return icon(size, { path("M20 6L9 17l-5-5") });
}

dom::Node copyIcon(int size)
{
    return icon(size, { svg("rect").attr("x", "9").attr("y", "9").attr("width", "12").attr("height", "12").attr("rx", "2"),
        path("M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1") });
}

dom::Node hashIcon(int size)
{
    return icon(size, { path("M4 9h16M4 15h16M10 3L8 21M16 3l-2 18") });
}

dom::Node speakerIcon(int size)
{
    return icon(size, { path("M11 5L6 9H2v6h4l5 4z"), path("M15.5 8.5a5 5 0 0 1 0 7"), path("M19 5a10 10 0 0 1 0 14") });
}

dom::Node plusIcon(int size)
{
    return icon(size, { path("M12 5v14M5 12h14") });
}

dom::Node loaderIcon(int size)
{
    return icon(size, { path("M21 12a9 9 0 1 1-6.2-8.6") });
}

}
