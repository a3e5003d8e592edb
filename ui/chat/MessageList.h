#pragma once

#include "chat/ChannelStore.h"
#include "chat/MessageActions.h"
#include "dom/Node.h"
#include "session/SessionStore.h"
#include "unread/UnreadStore.h"

#include <cstddef>
#include <cstdint>

namespace tovik {

// How many of the latest messages a channel shows when it opens, and how many older ones join
// them each time the reader scrolls near the top. The tail is more than fills a tall window.
inline constexpr std::size_t messageTailRows = 50;
inline constexpr std::size_t olderMessageRows = 50;
// While the reader follows the end, rows beyond this many go, back to the tail: a conversation
// left open all day keeps a bounded page however many messages arrive.
inline constexpr std::size_t followedMessageRows = 200;
// About as long as a glide to the end over a row or two takes: a change sooner than this after the
// last scroll to the end jumps there.
inline constexpr std::int64_t endGlideMs = 300;

// What the list tells the conversation around it about its reader.
struct ReaderPosition {
    // Since the channel opened, the reader has been at the list's end: what it lists has been
    // seen. A channel that opens at its new messages has not, until the reader scrolls down.
    Field<bool> reachedEnd { false };
};

// The open channel's messages, one bubble each, with "Загрузка..." while the history loads and a
// hint while there are none. Only the latest messages are drawn when a channel opens; older ones
// are drawn a chunk at a time as the reader nears the top, with what is on the screen kept in
// place, and dropped again once the reader is back at the end. The list is scrolled to its end
// whenever the number of messages changes (a channel's history jumps there, a send or an arrival
// glides there, or jumps while the last glide is still under way). Once every held message is
// drawn, the reader nearing the top reads the page before them from the service; a channel opened
// at a message of its past shows that message in view, marked for a moment, reads on down page by
// page as the reader nears the end (nothing is scrolled to the end meanwhile), and offers
// "К последним сообщениям" until it reaches the end.
//
// A channel opened with unread messages (the unread store's count and last-read position) shows
// "Новые сообщения" above the first of them, and opens there, not at the end, when they do not fit
// on one screen; so do messages of others that arrive while the window is not focused. While that
// line is above the screen, "Перейти к новым" brings it back.
//
// The rows offer the message actions (MessageActions.h) through `actions`; one of them is in the
// tab order (the last, until the arrow keys move it). A reply's quote brings the message it
// answers into view, drawing older rows or reading older history until it is there, and
// highlights it for jumpHighlightMs. `nameOf` names the members who reacted. Build inside a view.
dom::Node messageList(ChannelStore& channels, SessionStore& session, UnreadStore& unread, ReaderPosition& reader,
    MessageActionState& actions, std::function<std::string(const std::string& userId)> nameOf = {});

}
