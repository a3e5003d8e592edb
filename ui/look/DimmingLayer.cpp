/*
 * Wraps a panel in a layer that closes on a click. A mousedown in the panel sets a flag; the
 * panel's own click clears it and goes no further, while a click on the layer that finds it set
 * only clears it.
 */
#include "look/DimmingLayer.h"

#include <memory>
#include <utility>

namespace tovik {

dom::El dimmingLayer(dom::El panel, std::function<void()> close)
{
    // Shared, because the listeners that use the flag outlive this call.
    auto pressedInside = std::make_shared<bool>(false);
    panel.on("mousedown", [pressedInside](dom::Event&) { *pressedInside = true; });
    panel.on("click", [pressedInside](dom::Event& event) {
        *pressedInside = false;
        event.stopPropagation();
    });
    return dom::el("div")
        .cls("dimming-layer")
        .onClick([pressedInside, close = std::move(close)] {
            if (std::exchange(*pressedInside, false))
                return;
            close();
        })
        .child(panel);
}

}
