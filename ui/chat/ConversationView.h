#pragma once

#include "api/Records.h"
#include "chat/ChannelStore.h"
#include "chat/Drafts.h"
#include "dom/Node.h"
#include "session/SessionStore.h"
#include "unread/UnreadStore.h"

#include <functional>
#include <optional>
#include <string>

namespace tovik {

// Where the user stands in the open conversation's call.
enum class CallPhase {
    Idle,       // not in it: "Голосовой звонок"
    Connecting, // its room is connecting (or reconnecting): "Соединение..."
    InCall,     // connected: "Вы в звонке"
};

// The header's call button. Until a voice session hands these in, the button is drawn and disabled.
struct CallControl {
    // There is a voice channel to call in the open space and the voice session is not connecting.
    std::function<bool()> available;
    std::function<CallPhase()> phase;
    // A press: join the call channel.
    std::function<void()> start;
    // Why the join that this button started failed (the voice panel's text), shown beside the
    // button; none otherwise.
    std::function<std::optional<std::string>()> error;
    // The error's close control: the error is put away (the voice panel's too).
    std::function<void()> dismissError;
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
    // The strip that tells of the link to the service, laid over the top of the conversation
    // (just under its header) and of the hint; none without.
    std::function<dom::Node()> connectionStrip;
    // A member's shown name, for who reacted to a message; none: the list's own authors name them.
    std::function<std::string(const std::string& userId)> memberName;
};

// The main area right of the sidebar: the hint while no channel is open; otherwise the header
// (peer with presence or typing, or "#" and the channel name; the call button with its failure
// beside it, and the placeholder buttons),
// the connection strip over the top of the message list, the message list scrolled to its end
// whenever the number of messages changes, and the composer with the channel's draft, its typing
// signals and the sticker picker; the message actions (edit in place, delete for everyone after
// "Удалить сообщение?", reply, reactions) on the list's rows.
//
// While the conversation is being read (its list has been at its end since it opened, and the
// window is focused) it is the unread store's `reading` channel, and the store hears the newest
// message shown as the last one read; a conversation opened in the background stays unread until
// the window is focused. Build inside a view.
dom::Node conversationView(ChannelStore& channels, SessionStore& session, Drafts& drafts, UnreadStore& unread, ConversationInputs inputs);

}
