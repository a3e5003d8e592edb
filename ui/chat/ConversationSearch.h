#pragma once

#include "chat/ChannelStore.h"
#include "dom/Node.h"

#include <functional>

namespace tovik {

// The id of the conversation search's field, while it is shown.
inline constexpr const char* conversationSearchFieldId = "conversation-search-field";

// The search in the open conversation, below its header: the conversation's messages matching the
// query; opening one shows it in the conversation, the page around it. Build inside a view.
dom::Node conversationSearch(ChannelStore& channels, std::function<void()> close);

// Ctrl+F (that key whatever the keyboard layout writes on it) asks for the conversation's search.
bool isConversationSearchKey(const dom::Event& event);

}
