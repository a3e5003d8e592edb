#pragma once

#include "dom/Node.h"

namespace tovik {

// The shapes line icons are drawn with (lineIcon), in the units of its 24-unit square.
dom::Node iconPath(const char* d);
dom::Node iconCircle(const char* cx, const char* cy, const char* r);
dom::Node iconDot(const char* cx, const char* cy); // a filled circle of radius 1
dom::Node iconRect(const char* x, const char* y, const char* width, const char* height, const char* radius);

}
