#include "chat/ConversationView.h"

#include "chat/Composer.h"
#include "chat/ConversationHeader.h"
#include "chat/MessageBubble.h"
#include "dom/Builder.h"

#include <limits>
#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

struct ViewState {
    ComposerState composer;
    // The list's length when the end marker was last brought into view.
    std::size_t scrolledCount { std::numeric_limits<std::size_t>::max() };
    bool wasLoading { false };
    Timer scroll;
};

Node messageList(ChannelStore& channels, SessionStore& session, ViewState& view)
{
    Node marker = el("div").cls("message-list-end").node();
    El list = el("div").cls("message-list");
    list.choose(
        [&channels]() -> int {
            if (channels.loading.get())
                return 1;
            return channels.messages.get().empty() ? 2 : 0;
        },
        [](int notice) -> Node {
            if (notice == 1)
                return el("div").cls("message-list-notice").text("Загрузка...");
            if (notice == 2)
                return el("div").cls("message-list-notice").text("Сообщений пока нет — напишите первое");
            return {};
        });
    BubbleActions actions {
        [&channels, &session](const std::string& tempId) {
            if (const auto& user = session.user.peek())
                channels.retry(tempId, PublicUser { user->id, user->username, user->displayName, user->avatarUrl, std::nullopt });
        },
        [&channels](const std::string& tempId) { channels.discard(tempId); },
    };
    list.keyedList([&channels] { return channels.messages.get(); }, [](const ChatMessage& m) { return m.id; },
        [&session, actions](const Field<ChatMessage>& message) {
            El row = el("div").cls("message-row");
            // A message changes in place only when its state does: redrawing it whole is simplest.
            row.choose([&message] { return message.get(); }, [&session, actions](const ChatMessage& m) {
                std::string own = session.user.peek() ? session.user.peek()->id : std::string();
                return messageBubble(m, own, actions);
            });
            return row.node();
        });
    list.child(marker);

    // A load, a send, an arrival or a deletion brings the end into view; a confirmation or a
    // failure (same count) does not. Once the list is redrawn, so the end is where it will be.
    // The history of a channel just opened jumps there: gliding through a long history would
    // only make the reader wait.
    view.scrolledCount = std::numeric_limits<std::size_t>::max();
    view.wasLoading = false;
    effect([&channels, &view, marker] {
        std::size_t count = channels.messages.get().size();
        bool loading = channels.loading.get();
        bool loaded = view.wasLoading && !loading;
        view.wasLoading = loading;
        if (count == view.scrolledCount)
            return;
        view.scrolledCount = count;
        view.scroll.start(0, [marker, smooth = !loaded] { marker.scrollIntoView(smooth); });
    });
    return list;
}

Node openConversation(ChannelStore& channels, SessionStore& session, const ConversationInputs& inputs, ViewState& view)
{
    return el("section")
        .cls("conversation")
        .child(conversationHeader(channels, inputs))
        .child(messageList(channels, session, view))
        .child(composer(channels, session, view.composer));
}

}

dom::Node conversationView(ChannelStore& channels, SessionStore& session, ConversationInputs inputs)
{
    auto view = std::make_shared<ViewState>();
    // The view's timers stop with it.
    onCleanup([view] {
        view->scroll.stop();
        view->composer.typingStop.stop();
    });
    El root = el("div").cls("conversation-view");
    root.choose([&channels] { return channels.channelId.get().has_value(); },
        [&channels, &session, inputs, view](bool open) -> Node {
            if (!open)
                return el("section").cls("conversation-hint").child(el("p").text("Выберите друга или канал слева"));
            return openConversation(channels, session, inputs, *view);
        });
    return root;
}

}
