#pragma once

#include "chat/ChannelStore.h"
#include "dom/Node.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// Where the new messages of a conversation start: the first message of others below the last one
// read, when that is listed; otherwise the `unread`-th message of others counted back from the
// end, or the first of others when fewer are listed. None while nothing is unread.
std::optional<std::string> firstUnreadMessage(const std::vector<ChatMessage>& messages, const std::string& ownUserId,
    const std::optional<std::string>& lastReadId, int unread);

// The line "Новые сообщения" drawn above the first new message.
dom::Node newMessagesDivider();
// "Перейти к новым": shown while that line is above the part of the list on the screen.
dom::Node jumpToNewButton(std::function<void()> jump);

}
