#include "chat/ConversationView.h"

#include "chat/ArrivalAnnouncer.h"
#include "chat/Composer.h"
#include "chat/ConversationHeader.h"
#include "chat/MessageList.h"
#include "dom/Builder.h"
#include "dom/WindowFocus.h"
#include "look/Landmarks.h"

#include <algorithm>

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

struct ViewState {
    ComposerState composer;
    ReaderPosition reader;
};

// A line of no height that holds the connection strip over what follows it.
Node stripAnchor(const ConversationInputs& inputs)
{
    El anchor = el("div").cls("conversation-strip");
    if (inputs.connectionStrip)
        anchor.child(inputs.connectionStrip());
    return anchor;
}

// Keeps the unread store's `reading` and the last message read while the conversation is read.
void followReading(ChannelStore& channels, SessionStore& session, UnreadStore& unread, ReaderPosition& reader)
{
    effect([&channels, &session, &unread, &reader] {
        const std::optional<std::string>& channel = channels.channelId.get();
        const bool reading = channel && !channels.loading.get() && reader.reachedEnd.get() && dom::windowFocus().get();
        untrack([&] { unread.reading.set(reading ? channel : std::nullopt); });
        if (!reading)
            return;
        // The newest message the service has: a message being sent has no place there yet.
        const std::vector<ChatMessage>& all = channels.messages.get();
        auto newest = std::find_if(all.rbegin(), all.rend(), [](const ChatMessage& m) { return !m.state; });
        if (newest == all.rend())
            return;
        untrack([&] {
            // One's own message is never new: sending one tells the service nothing it needs.
            const bool own = session.user.peek() && newest->authorId == session.user.peek()->id;
            if (!own || unread.counts.peek().count(*channel))
                unread.markRead(*channel, newest->id);
        });
    });
    onCleanup([&unread] { unread.reading.set(std::nullopt); });
}

Node openConversation(ChannelStore& channels, SessionStore& session, Drafts& drafts, UnreadStore& unread,
    const ConversationInputs& inputs, ViewState& view)
{
    followReading(channels, session, unread, view.reader);
    El section = el("section");
    Node list = messageList(channels, session, unread, view.reader);
    markLandmark(section.node(), Landmark::Conversation, "Переписка", list);
    return section.cls("conversation")
        .child(conversationHeader(channels, inputs))
        .child(stripAnchor(inputs))
        .child(list)
        .child(composer(channels, session, drafts, view.composer));
}

}

dom::Node conversationView(ChannelStore& channels, SessionStore& session, Drafts& drafts, UnreadStore& unread, ConversationInputs inputs)
{
    auto view = std::make_shared<ViewState>();
    // The view's timer stops with it.
    onCleanup([view] { view->composer.typingStop.stop(); });
    El root = el("div").cls("conversation-view");
    root.child(arrivalAnnouncer(channels, session));
    root.choose([&channels] { return channels.channelId.get().has_value(); },
        [&channels, &session, &drafts, &unread, inputs, view](bool open) -> Node {
            if (!open) {
                El hint = el("section");
                markLandmark(hint.node(), Landmark::Conversation, "Переписка");
                return hint.cls("conversation-hint")
                    .child(stripAnchor(inputs))
                    .child(el("p").text("Выберите друга или канал слева"));
            }
            return openConversation(channels, session, drafts, unread, inputs, *view);
        });
    return root;
}

}
