#pragma once

#include "chat/ChannelStore.h"
#include "chat/ConversationView.h"
#include "dom/Node.h"

#include <functional>

namespace tovik {

// The conversation's top row: who or what is open, the search button (`openSearch`), the call
// button (with why the join it started failed, until put away) and the placeholder buttons.
dom::Node conversationHeader(ChannelStore& channels, const ConversationInputs& inputs, std::function<void()> openSearch);

}
