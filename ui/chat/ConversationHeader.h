#pragma once

#include "chat/ChannelStore.h"
#include "chat/ConversationView.h"
#include "dom/Node.h"

namespace tovik {

// The conversation's top row: who or what is open, and the call and placeholder buttons.
dom::Node conversationHeader(ChannelStore& channels, const ConversationInputs& inputs);

// The caption of a presence as the program shows it under a name; any other text as it came.
std::string presenceCaption(const std::string& status);

}
