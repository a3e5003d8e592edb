#pragma once

#include "api/Records.h"
#include "chat/ChannelStore.h"
#include "dom/Node.h"
#include "session/SessionStore.h"

#include <functional>
#include <optional>
#include <string>

namespace tovik {

// The header's call button. Until a voice session hands these in, the button is drawn and disabled.
struct CallControl {
    // There is a voice channel to call in the open space and the voice session is not connecting.
    std::function<bool()> available;
    // The user is in that voice channel now ("Вы в звонке").
    std::function<bool()> inCall;
    // A press: join the call channel.
    std::function<void()> start;
};

// What the root shell hands the conversation view besides the stores. Reading these inside the
// view makes it follow the fields they read.
struct ConversationInputs {
    // The friend whose direct-message channel is open; none for a channel of a group space.
    std::function<std::optional<PublicUser>()> peer;
    // Shown after "#" when there is no peer.
    std::function<std::string()> channelName;
    // The social store's presence of a user as the service reported it ("OFFLINE" when it has none).
    std::function<std::string(const std::string& userId)> presenceOf;
    CallControl call;
};

// The main area right of the sidebar: the hint while no channel is open; otherwise the header
// (peer with presence or typing, or "#" and the channel name; the call and placeholder buttons),
// the message list scrolled to its end whenever the number of messages changes, and the composer
// with its typing signals and the sticker picker. Build inside a view.
dom::Node conversationView(ChannelStore& channels, SessionStore& session, ConversationInputs inputs);

}
