#pragma once

#include <string>
#include <string_view>

namespace tovik::app {

// The window's title for the title the page gives its document: the program's name, or the
// number of unread conversations in brackets before it ("(3) Tovik"), as the interface counts
// them. Any other text shows as the name alone: the window speaks for the program, and a page
// cannot make it pose as another one.
std::string windowTitleFor(std::string_view pageTitle);

}
