#pragma once

#include "dom/Builder.h"

#include <string>

namespace tovik {

// The regions of the signed-in window that F6 moves the keyboard focus through, in this order
// (Shift+F6 the other way, both going round).
enum class Landmark {
    Rail,
    Sidebar,
    Conversation,
    Composer,
};

// Names `region` (an element that is a landmark by its tag or role) `label` for screen readers
// and makes it the stop `place` of F6. The focus lands on `entry` when given, else on the
// region's first control, else on the region itself. Build inside a view: the mark goes with it.
void markLandmark(const dom::Node& region, Landmark place, const std::string& label, dom::Node entry = {});

// Moves the focus into the marked region as F6 would enter it; nothing while it is not shown.
void focusLandmark(Landmark place);

// F6 and Shift+F6 move the focus between the marked regions while the view lives; not while a
// modal dialog holds it.
void cycleLandmarks();

}
