#pragma once

#include "dom/Node.h"
#include "voice/CallStore.h"

namespace tovik {

// How long the notice that somebody declined the user's call stays.
inline constexpr std::int64_t declineNoticeMs = 4000;

// "<name> отклонил звонок", floating 20 px above the window's bottom edge while the call store
// holds a name. Build inside a view.
dom::Node declineNotice(CallStore& calls);

}
