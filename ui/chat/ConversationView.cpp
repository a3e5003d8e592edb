#include "chat/ConversationView.h"

#include "chat/Composer.h"
#include "chat/ConversationHeader.h"
#include "chat/MessageList.h"
#include "dom/Builder.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

struct ViewState {
    ComposerState composer;
};

// A line of no height that holds the connection strip over what follows it.
Node stripAnchor(const ConversationInputs& inputs)
{
    El anchor = el("div").cls("conversation-strip");
    if (inputs.connectionStrip)
        anchor.child(inputs.connectionStrip());
    return anchor;
}

Node openConversation(ChannelStore& channels, SessionStore& session, Drafts& drafts, const ConversationInputs& inputs, ViewState& view)
{
    return el("section")
        .cls("conversation")
        .child(conversationHeader(channels, inputs))
        .child(stripAnchor(inputs))
        .child(messageList(channels, session))
        .child(composer(channels, session, drafts, view.composer));
}

}

dom::Node conversationView(ChannelStore& channels, SessionStore& session, Drafts& drafts, ConversationInputs inputs)
{
    auto view = std::make_shared<ViewState>();
    // The view's timer stops with it.
    onCleanup([view] { view->composer.typingStop.stop(); });
    El root = el("div").cls("conversation-view");
    root.choose([&channels] { return channels.channelId.get().has_value(); },
        [&channels, &session, &drafts, inputs, view](bool open) -> Node {
            if (!open)
                return el("section")
                    .cls("conversation-hint")
                    .child(stripAnchor(inputs))
                    .child(el("p").text("Выберите друга или канал слева"));
            return openConversation(channels, session, drafts, inputs, *view);
        });
    return root;
}

}
