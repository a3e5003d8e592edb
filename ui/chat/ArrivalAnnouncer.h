#pragma once

#include "chat/ChannelStore.h"
#include "dom/Node.h"
#include "session/SessionStore.h"

namespace tovik {

// A live region, unseen, that screen readers read out politely: each message of others that
// arrives in the open channel, once, as author and what it says. Nothing of a history as it loads,
// nor of the user's own messages (they know what they sent). Build inside a view that outlives
// channel changes.
dom::Node arrivalAnnouncer(ChannelStore& channels, SessionStore& session);

}
