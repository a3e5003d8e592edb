#pragma once

#include "dom/Node.h"

namespace tovik {

// Line icons that several areas draw alike (the close mark of dialogs, forms and notices, the
// magnifier of the searches), in the current text colour at `size` CSS pixels.
dom::Node crossIcon(int size); // an X
dom::Node magnifierIcon(int size);

}
