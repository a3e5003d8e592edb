#pragma once

#include "dom/Node.h"

namespace tovik {

// "Горячие клавиши": the same sheet as Ctrl+/ shows, grouped. Build inside a view.
dom::Node hotkeysSection();

}
