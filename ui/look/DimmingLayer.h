#pragma once

#include "dom/Builder.h"

#include <functional>
#include <string>

namespace tovik {

// A layer over the whole window (its class `layerClass` draws the dimming) around `panel`: a
// press on the layer calls `close`. Presses inside the panel never count as presses on the layer,
// nor does one that began inside and was released outside (selecting a draft's text, say: the
// browser sends that click to the layer). Build inside a view.
dom::Node dimmingLayer(const std::string& layerClass, dom::El panel, std::function<void()> close);

}
