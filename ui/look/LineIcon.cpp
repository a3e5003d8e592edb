/*
 * Builds the svg frame and adds the shapes in the order given, so later ones are drawn over
 * earlier ones. Shapes inherit the frame's stroke and fill unless they set their own. The stroke
 * scales with the icon: at size 48 a unit is 2 pixels and a line is 4 pixels thick.
 */
#include "look/LineIcon.h"

#include <string>

namespace tovik {

dom::El lineIcon(int size, std::initializer_list<dom::Node> shapes)
{
    const std::string pixels = std::to_string(size);
    dom::El frame = dom::svg("svg")
                        .attr("viewBox", "0 0 24 24")
                        .attr("width", pixels)
                        .attr("height", pixels)
                        .attr("fill", "none")
                        .attr("stroke", "currentColor")
                        .attr("stroke-width", "2")
                        .attr("stroke-linecap", "round")
                        .attr("stroke-linejoin", "round")
                        .attr("aria-hidden", "true");
    for (const dom::Node& shape : shapes)
        frame.child(shape);
    return frame;
}

}
