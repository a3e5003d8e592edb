/*
 * Builds an inline SVG whose two closed wave paths share one gradient, declared under defs and
 * running from the bottom left to the top right corner. The 400 by 400 view box is stretched
 * without keeping its proportions, so the drawing fills whatever box the element gets.
 */
#include "session/WaveBackdrop.h"

#include "dom/Builder.h"

namespace tovik {

using dom::svg;

namespace {

dom::Node gradientStop(const char* offset, const char* opacity)
{
    // The colour comes from the palette, so it follows the theme; presentation attributes cannot
    // name a custom property, style can.
    return svg("stop").attr("offset", offset).style("stop-color", "var(--accent)").style("stop-opacity", opacity);
}

}

dom::Node waveBackdrop()
{
    // Both fills find the gradient by its id, so renaming it means changing three places. Later
    // children paint over earlier ones: the lower wave lies on top.
    return svg("svg")
        .cls("signin-waves")
        .attr("viewBox", "0 0 400 400")
        .attr("preserveAspectRatio", "none")
        .attr("aria-hidden", "true")
        .child(svg("defs").child(svg("linearGradient")
                                     .attr("id", "signin-wave-fill")
                                     .attr("x1", "0")
                                     .attr("y1", "1")
                                     .attr("x2", "1")
                                     .attr("y2", "0")
                                     .child(gradientStop("0%", "0.55"))
                                     .child(gradientStop("100%", "0.05"))))
        .child(svg("path")
                   .attr("d", "M0 260 Q 100 200 200 250 T 400 230 L400 400 L0 400 Z")
                   .attr("fill", "url(#signin-wave-fill)"))
        .child(svg("path")
                   .attr("d", "M0 310 Q 120 250 240 300 T 400 285 L400 400 L0 400 Z")
                   .attr("fill", "url(#signin-wave-fill)")
                   .attr("opacity", "0.7"));
}

}
