#pragma once

#include "dom/Node.h"
#include "look/LookIcons.h" // the close mark and the magnifier

namespace tovik {

// Line icons of the friends and spaces views, drawn in the current text colour at `size` px.
dom::Node personPlusIcon(int size);
dom::Node checkIcon(int size);
dom::Node copyIcon(int size);    // two overlapping rectangles
dom::Node hashIcon(int size);
dom::Node speakerIcon(int size);
dom::Node plusIcon(int size);
dom::Node loaderIcon(int size);  // an open ring; spins with the "spin" class

}
