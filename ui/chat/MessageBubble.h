#pragma once

#include "chat/ChannelStore.h"
#include "dom/Node.h"

#include <functional>
#include <string>

namespace tovik {

// What a failed message offers; both get the message's clientTempId.
struct BubbleActions {
    std::function<void(const std::string& clientTempId)> retry;
    std::function<void(const std::string& clientTempId)> discard;
};

// One message of the conversation: own messages on the right, others on the left after the
// author's badge; text in a bubble (its text is always text, never markup), a sticker as its
// picture without one; faded while sending, framed with "Не отправлено", "Повторить" and
// "Удалить" when the send failed. `ownUserId` is the signed-in user's id (empty when none).
//
// A sticker id this program does not know (sent by a newer version, say) is drawn as an empty
// sticker-sized frame: there is no picture to load, so no broken-image icon ever shows.
dom::Node messageBubble(const ChatMessage& message, const std::string& ownUserId, const BubbleActions& actions);

}
