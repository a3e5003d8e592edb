#pragma once

#include "dom/Node.h"
#include "social/SocialStore.h"

#include <string>

namespace tovik {

// A section caption of the sidebar ("Заявки в друзья", "Личные сообщения").
dom::Node sectionCaption(const std::string& text);

// "Заявки в друзья" and one row per incoming request with accept and decline buttons. Build
// inside a view.
dom::Node friendRequestList(SocialStore& social);

}
