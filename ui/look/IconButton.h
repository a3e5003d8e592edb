#pragma once

#include "dom/Builder.h"

#include <string>

namespace tovik {

// A bare button holding one line icon (a close mark, a tool), named `title` for screen readers and
// as its tooltip; the stylesheet's .icon-button draws it. The caller adds what it does.
dom::El iconButton(const std::string& title, dom::Node icon);

}
