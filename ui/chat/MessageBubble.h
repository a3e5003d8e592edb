#pragma once

#include "base/Reactive.h"
#include "chat/ChannelStore.h"
#include "chat/MessageActions.h"
#include "dom/Node.h"

#include <functional>
#include <string>

namespace tovik {

// What a failed message offers (both get the message's clientTempId), and the actions on a
// confirmed one (MessageActions.h; none without its hooks).
struct BubbleActions {
    std::function<void(const std::string& clientTempId)> retry;
    std::function<void(const std::string& clientTempId)> discard;
    MessageActionHooks hooks;
};

// One row of the message list: one message's bubble. Own messages on the right, others on the
// left after the author's badge; text in a bubble (its text is always text, never markup), a
// sticker as its picture without one; faded while sending; faded with a clock mark ("Ожидает
// отправки") in place of its time while it waits in the outbox; framed with "Не отправлено",
// "Повторить" and "Удалить" when the service refused it. `ownUserId` is the signed-in user's id (empty
// when none). An edited message shows "(изменено)" before its time; a reply shows the start of
// the message it answers above its text (a press brings that one into view); reactions stand
// under the bubble as pills of emoji and count, the user's own highlighted, each naming who gave
// it and toggling the user's own when pressed.
//
// With the hooks, the row is focusable (one row of the list in the tab order, MessageActions.h),
// shows the toolbar of actions while the pointer is over it, the context menu on a right click,
// and turns its text into a field while it is edited in place: Enter saves, Escape cancels.
//
// The row follows later values of `message`. A confirmation, a failure or a retry changes the
// bubble in place (its state classes, its time, the failure line): the bubble stays the same
// nodes, so the state's fade can ease. Only another author, text or sticker draws the bubble anew.
//
// A sticker id this program does not know (sent by a newer version, say) is drawn as an empty
// sticker-sized frame: there is no picture to load, so no broken-image icon ever shows.
//
// `startsNew`, when given, says whether the row is where the new messages start: while it holds,
// `divider` is drawn above the bubble.
dom::Node messageRow(const Field<ChatMessage>& message, const std::string& ownUserId, const BubbleActions& actions,
    std::function<bool()> startsNew = {}, std::function<dom::Node()> divider = {});

}
