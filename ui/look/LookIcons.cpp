#include "look/LookIcons.h"

#include "dom/Builder.h"

#include <string>

namespace tovik {

using dom::svg;

dom::Node crossIcon(int size)
{
    const std::string pixels = std::to_string(size);
    return svg("svg")
        .cls("icon")
        .attr("viewBox", "0 0 24 24")
        .attr("width", pixels)
        .attr("height", pixels)
        .attr("fill", "none")
        .attr("stroke", "currentColor")
        .attr("stroke-width", "2")
        .attr("stroke-linecap", "round")
        .attr("stroke-linejoin", "round")
        .attr("aria-hidden", "true")
        .child(svg("path").attr("d", "M18 6L6 18M6 6l12 12"));
}

}
