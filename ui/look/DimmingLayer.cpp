#include "look/DimmingLayer.h"

#include <memory>
#include <utility>

namespace tovik {

dom::Node dimmingLayer(const std::string& layerClass, dom::El panel, std::function<void()> close)
{
    auto pressedInside = std::make_shared<bool>(false);
    panel.on("mousedown", [pressedInside](dom::Event&) { *pressedInside = true; });
    panel.on("click", [pressedInside](dom::Event& event) {
        *pressedInside = false;
        event.stopPropagation();
    });
    return dom::el("div")
        .cls(layerClass)
        .onClick([pressedInside, close = std::move(close)] {
            if (std::exchange(*pressedInside, false))
                return;
            close();
        })
        .child(panel);
}

}
