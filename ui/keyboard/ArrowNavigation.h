#pragma once

#include "dom/Node.h"

#include <string>

namespace tovik {

// Arrow keys through the items (descendants with the class `itemClass`) of `container`: up and
// down move to the item before and after, Home and End to the first and the last. A key that
// moved the focus is taken from the page (it would scroll otherwise). Items stay what they are:
// buttons still open with Enter and Space.
void arrowsThroughList(const dom::Node& container, const std::string& itemClass);
// The same for a row of items, with left and right.
void arrowsThroughRow(const dom::Node& container, const std::string& itemClass);
// A grid of `columns` items a row, in reading order: left and right move by one, up and down by
// a row; Home and End to the first and the last.
void arrowsThroughGrid(const dom::Node& container, const std::string& itemClass, int columns);

}
