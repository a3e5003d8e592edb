#pragma once

#include "dom/Node.h"
#include "social/SocialStore.h"

#include <functional>
#include <string>

namespace tovik {

// The form's line for the store's shared failure, by its code.
std::string addFriendErrorText(const RequestError& error);

// The inline form under "Добавить друга": a user-name field (lower case as typed, focused on
// open), the store's error or notice, "Отправить" and "Закрыть". The field empties after every
// submission, whatever its outcome. `hide` is called by "Закрыть". Build inside a view.
dom::Node addFriendForm(SocialStore& social, std::function<void()> hide);

}
