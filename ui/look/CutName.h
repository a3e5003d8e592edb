#pragma once

#include "dom/Builder.h"

#include <functional>
#include <string>

namespace tovik {

// A name that its box may cut short with an ellipsis (nowrap and text-overflow in the stylesheet):
// its whole text is also its tooltip, so a cut name can always be read in full.
dom::El cutName(const std::string& tag, const std::string& classes, std::function<std::string()> text);

}
