#pragma once

#include "dom/Builder.h"

#include <initializer_list>

namespace tovik {

// The frame every line icon of the interface is drawn in: a 24-unit square scaled to `size` CSS
// pixels, stroked in the current text colour with round ends, hidden from screen readers (the
// control that holds it carries the name).
dom::El lineIcon(int size, std::initializer_list<dom::Node> shapes);

}
