#pragma once

#include "dom/Node.h"

namespace tovik {

// "О программе": the product's icon, name and version, and what the program is for. Build inside
// a view.
dom::Node aboutSection();

}
