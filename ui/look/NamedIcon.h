#pragma once

#include "dom/Builder.h"

#include <string>

namespace tovik {

// An icon that tells something by itself (a state, not a control): a picture named `name` for
// screen readers, with the same words as its tooltip.
dom::El namedIcon(const std::string& name, dom::Node icon);

}
