#pragma once

#include "dom/Node.h"

namespace tovik {

dom::Node paperClipIcon(int size);
dom::Node fileIcon(int size);       // a sheet with a folded corner
dom::Node downloadIcon(int size);   // an arrow down onto a tray
dom::Node chevronIcon(int size, bool right);

}
