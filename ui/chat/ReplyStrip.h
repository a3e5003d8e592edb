#pragma once

#include "chat/ChannelStore.h"
#include "dom/Node.h"

namespace tovik {

// The strip above the composer while it replies: the author and the start of the message answered,
// and a close button ("Отменить ответ") that puts the reply away. Nothing while not replying.
// Build inside a view.
dom::Node replyStrip(ChannelStore& channels);

}
