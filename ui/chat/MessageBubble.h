#pragma once

#include "base/Reactive.h"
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

// One row of the message list: one message's bubble. Own messages on the right, others on the
// left after the author's badge; text in a bubble (its text is always text, never markup), a
// sticker as its picture without one; faded while sending; faded with a clock mark ("Ожидает
// отправки") in place of its time while it waits in the outbox; framed with "Не отправлено",
// "Повторить" and "Удалить" when the service refused it. `ownUserId` is the signed-in user's id (empty
// when none).
//
// The row follows later values of `message`. A confirmation, a failure or a retry changes the
// bubble in place (its state classes, its time, the failure line): the bubble stays the same
// nodes, so the state's fade can ease. Only another author, text or sticker, which a listed
// message does not get, draws the bubble anew.
//
// A sticker id this program does not know (sent by a newer version, say) is drawn as an empty
// sticker-sized frame: there is no picture to load, so no broken-image icon ever shows.
//
// `startsNew`, when given, says whether the row is where the new messages start: while it holds,
// `divider` is drawn above the bubble.
dom::Node messageRow(const Field<ChatMessage>& message, const std::string& ownUserId, const BubbleActions& actions,
    std::function<bool()> startsNew = {}, std::function<dom::Node()> divider = {});

}
