#include "chat/ConversationView.h"

#include "attachments/AttachmentViews.h"
#include "attachments/UploadTray.h"
#include "chat/ArrivalAnnouncer.h"
#include "chat/Composer.h"
#include "chat/ConversationHeader.h"
#include "chat/ConversationSearch.h"
#include "chat/DeleteMessageDialog.h"
#include "chat/MessageList.h"
#include "dom/Builder.h"
#include "dom/Document.h"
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
    MessageActionState actions;
    // The conversation's search is open below the header.
    Field<bool> searching { false };
};

// Who reacted, by name: the open space's member as the shell knows them, else an author listed.
std::function<std::string(const std::string&)> namer(ChannelStore& channels, const ConversationInputs& inputs)
{
    return [&channels, memberName = inputs.memberName](const std::string& userId) {
        if (memberName) {
            std::string name = memberName(userId);
            if (!name.empty())
                return name;
        }
        for (const ChatMessage& m : channels.messages.peek()) {
            if (m.authorId == userId)
                return m.author.displayName;
        }
        return std::string("Участник");
    };
}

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

// The pictures of the listed messages, top to bottom: what the viewer moves through.
std::vector<Attachment> picturesOf(const std::vector<ChatMessage>& messages)
{
    std::vector<Attachment> pictures;
    for (const ChatMessage& message : messages) {
        for (const Attachment& attachment : message.attachments) {
            if (attachment.isPicture())
                pictures.push_back(attachment);
        }
    }
    return pictures;
}

Node openConversation(ChannelStore& channels, SessionStore& session, Drafts& drafts, UnreadStore& unread,
    const ConversationInputs& inputs, ViewState& view)
{
    followReading(channels, session, unread, view.reader);
    // The viewer belongs to this conversation: opening another one closes it.
    onCleanup([] { pictureViewing().close(); });
    Field<bool>& searching = view.searching;
    dom::onWindow("keydown", [&searching](dom::Event& event) {
        if (!isConversationSearchKey(event))
            return;
        // The program's search, not the page's.
        event.preventDefault();
        if (searching.peek()) {
            if (Node field = dom::document().elementById(conversationSearchFieldId))
                field.focus();
        }
        searching.set(true);
    });
    // What was under way in the conversation left goes with it.
    effect([&channels, &view] {
        channels.channelId.get();
        untrack([&] {
            batch([&] {
                view.actions.editing.set(std::nullopt);
                view.actions.confirmingDelete.set(std::nullopt);
                view.actions.menu.set(std::nullopt);
                view.actions.picker.set(std::nullopt);
                view.actions.current.set(std::nullopt);
                view.searching.set(false);
            });
        });
    });
    El section = el("section");
    Node list = messageList(channels, session, unread, view.reader, view.actions, namer(channels, inputs));
    markLandmark(section.node(), Landmark::Conversation, "Переписка", list);
    return section.cls("conversation")
        // Files dropped anywhere on the conversation join the open channel's tray.
        .on("dragover", [](dom::Event& event) {
            if (event.carriesFiles)
                event.preventDefault();
        })
        .on("drop", [&channels](dom::Event& event) {
            if (event.files.empty())
                return;
            event.preventDefault();
            if (const std::optional<std::string>& open = channels.channelId.peek())
                uploadTray().add(*open, event.files);
        })
        .child(conversationHeader(channels, inputs, [&searching] { searching.set(true); }))
        .show([&searching] { return searching.get(); }, [&channels, &searching] { return conversationSearch(channels, [&searching] { searching.set(false); }); })
        .child(stripAnchor(inputs))
        .child(list)
        .child(composer(channels, session, drafts, view.composer, &view.actions))
        .child(deleteMessageDialog(channels, view.actions))
        .show([] { return pictureViewing().attachmentId.get().has_value(); },
            [&channels] { return pictureViewer([&channels] { return picturesOf(channels.messages.get()); }); });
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
