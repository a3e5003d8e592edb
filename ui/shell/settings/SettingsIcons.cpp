#include "shell/settings/SettingsIcons.h"

#include "dom/Builder.h"
#include "look/LineIcon.h"

#include <initializer_list>
#include <string>

namespace tovik {

using dom::El;
using dom::svg;

namespace {

dom::Node icon(int size, std::initializer_list<dom::Node> shapes)
{
    return lineIcon(size, shapes);
}

dom::Node path(const char* d)
{
    return svg("path").attr("d", d);
}

dom::Node circle(const char* cx, const char* cy, const char* r)
{
    return svg("circle").attr("cx", cx).attr("cy", cy).attr("r", r);
}

dom::Node rect(const char* x, const char* y, const char* width, const char* height, const char* radius)
{
    return svg("rect").attr("x", x).attr("y", y).attr("width", width).attr("height", height).attr("rx", radius);
}

}

dom::Node personIcon(int size)
{
    return icon(size, { circle("12", "8", "4"), path("M4 21c0-4.4 3.6-7 8-7s8 2.6 8 7") });
}

dom::Node gearIcon(int size)
{
    return icon(size, { circle("12", "12", "3"),
        path("M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 "
             "1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 "
             "1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 "
             "1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 "
             "2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z") });
}

dom::Node monitorIcon(int size)
{
    return icon(size, { rect("2", "3", "20", "14", "2"), path("M8 21h8M12 17v4") });
}

dom::Node bellIcon(int size)
{
    return icon(size, { path("M6 8a6 6 0 0 1 12 0c0 7 3 9 3 9H3s3-2 3-9"), path("M10.3 21a1.94 1.94 0 0 0 3.4 0") });
}

dom::Node padlockIcon(int size)
{
    return icon(size, { rect("3", "11", "18", "11", "2"), path("M7 11V7a5 5 0 0 1 10 0v4") });
}

dom::Node keyboardIcon(int size)
{
    return icon(size, { rect("2", "4", "20", "16", "2"), path("M6 8h.01M10 8h.01M14 8h.01M18 8h.01M8 12h.01M12 12h.01M16 12h.01M7 16h10") });
}

dom::Node globeIcon(int size)
{
    return icon(size, { circle("12", "12", "10"), path("M2 12h20"), path("M12 2a15.3 15.3 0 0 1 4 10 15.3 15.3 0 0 1-4 10 15.3 15.3 0 0 1-4-10 15.3 15.3 0 0 1 4-10z") });
}

dom::Node infoIcon(int size)
{
    return icon(size, { circle("12", "12", "10"), path("M12 16v-4M12 8h.01") });
}

}
