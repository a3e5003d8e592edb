#pragma once

#include "dom/Builder.h"

#include <functional>

namespace tovik {

// A dimmed layer over the whole window (the stylesheet's .dimming-layer; a dialog adds its own
// class where its layer differs) around `panel`: a press on the layer calls `close`. Presses
// inside the panel never count as presses on the layer, nor does one that began inside and was
// released outside (selecting a draft's text, say: the browser sends that click to the layer).
// Build inside a view.
dom::El dimmingLayer(dom::El panel, std::function<void()> close);

}
