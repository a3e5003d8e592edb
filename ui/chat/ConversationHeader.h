#pragma once

#include "chat/ChannelStore.h"
#include "chat/ConversationView.h"
#include "dom/Node.h"

namespace tovik {

// The conversation's top row: who or what is open, and the call and placeholder buttons.
dom::Node conversationHeader(ChannelStore& channels, const ConversationInputs& inputs);

}
