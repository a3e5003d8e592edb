/*
 * Builds the SVG elements that icons are put together from, passing coordinates on as attribute
 * text. Only the dot sets its own fill, since it would otherwise inherit "none" from the icon's
 * frame and be drawn hollow.
 */
#include "look/IconShapes.h"

#include "dom/Builder.h"

namespace tovik {

using dom::svg;

dom::Node iconPath(const char* d)
{
    return svg("path").attr("d", d);
}

dom::Node iconCircle(const char* cx, const char* cy, const char* r)
{
    return svg("circle").attr("cx", cx).attr("cy", cy).attr("r", r);
}

dom::Node iconDot(const char* cx, const char* cy)
{
    return svg("circle").attr("cx", cx).attr("cy", cy).attr("r", "1").attr("fill", "currentColor");
}

dom::Node iconRect(const char* x, const char* y, const char* width, const char* height, const char* radius)
{
    return svg("rect").attr("x", x).attr("y", y).attr("width", width).attr("height", height).attr("rx", radius);
}

}
