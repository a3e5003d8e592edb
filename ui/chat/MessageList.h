#pragma once

#include "chat/ChannelStore.h"
#include "dom/Node.h"
#include "session/SessionStore.h"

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

// The open channel's messages, one bubble each, with "Загрузка..." while the history loads and a
// hint while there are none. Only the latest messages are drawn when a channel opens; older ones
// are drawn a chunk at a time as the reader nears the top, with what is on the screen kept in
// place, and dropped again once the reader is back at the end. The list is scrolled to its end
// whenever the number of messages changes (a channel's history jumps there, a send or an arrival
// glides there, or jumps while the last glide is still under way). Build inside a view.
dom::Node messageList(ChannelStore& channels, SessionStore& session);

}
