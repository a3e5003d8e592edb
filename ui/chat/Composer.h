#pragma once

#include "base/Reactive.h"
#include "chat/ChannelStore.h"
#include "chat/Drafts.h"
#include "chat/MessageActions.h"
#include "dom/Node.h"
#include "platform/Timers.h"
#include "session/SessionStore.h"

#include <cstdint>
#include <string>

namespace tovik {

// How long after the last change of the draft "typing:stop" goes out.
inline constexpr std::int64_t typingStopDelayMs = 2000;

// What the composer keeps for as long as the conversation view lives: a typing-stop wait started
// in one channel still reports that channel after a switch.
struct ComposerState {
    Field<bool> pickerOpen { false };
    Timer typingStop;
};

// The field, the sticker button and the send button, plus the sticker picker while it is open.
// The field shows the open channel's draft (Drafts.h: each channel keeps its own, across switches
// and restarts), and each change of it is kept there and reports typing in the open channel;
// Enter (without Shift) or the send button hands the draft to the channel store and drops it; a
// picked sticker is sent as it is.
//
// While replying, the reply strip stands above the row and the send answers that message; Escape
// in the field puts the reply away. With `actions`: ArrowUp in an empty field edits the user's
// last text message in place, and the field takes the focus whenever the actions hand it back.
dom::Node composer(ChannelStore& channels, SessionStore& session, Drafts& drafts, ComposerState& state,
    MessageActionState* actions = nullptr);

}
