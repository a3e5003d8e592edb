#include "chat/Composer.h"

#include "attachments/AttachmentIcons.h"
#include "attachments/AttachmentViews.h"
#include "attachments/UploadTray.h"
#include "chat/ChatIcons.h"
#include "chat/ReplyStrip.h"
#include "chat/StickerPicker.h"
#include "dom/Builder.h"
#include "dom/Document.h"
#include "look/IconButton.h"
#include "look/Landmarks.h"
#include "realtime/Events.h"
#include "realtime/LinkSlot.h"
#include "session/TextRules.h"

namespace tovik {

using dom::el;
using dom::Event;
using dom::Node;

namespace {

// The signed-in user as a message's author, or none.
std::optional<PublicUser> author(SessionStore& session)
{
    // Peeked, because this runs from event handlers that need the current user once and not a
    // subscription.
    const std::optional<User>& user = session.user.peek();
    if (!user)
        return std::nullopt;
    return PublicUser { user->id, user->username, user->displayName, user->avatarUrl, std::nullopt };
}

void draftChanged(ChannelStore& channels, Drafts& drafts, ComposerState& state, std::string text)
{
    const std::optional<std::string>& open = channels.channelId.peek();
    if (!open)
        return;
    drafts.set(*open, std::move(text));
    RealtimeLink* link = currentRealtimeLink();
    if (link)
        link->emit(events::typingStart, ChannelRef { *open });
    state.typingStop.start(typingStopDelayMs, [link, channel = *open] {
        // Only on the link the typing began on, and only while it is still the program's link.
        if (link && currentRealtimeLink() == link)
            link->emit(events::typingStop, ChannelRef { channel });
    });
}

void submit(ChannelStore& channels, SessionStore& session, Drafts& drafts)
{
    std::optional<PublicUser> from = author(session);
    std::optional<std::string> open = channels.channelId.peek();
    if (!from || !open)
        return;
    std::string text = untrack([&] { return drafts.of(*open); });
    UploadTray& tray = uploadTray();
    // Files go only once every one of them is uploaded; until then Enter sends nothing.
    if (untrack([&] { return tray.holding(*open); }))
        return;
    const bool withFiles = untrack([&] { return tray.ready(*open); });
    if (trimText(text).empty() && !withFiles)
        return;
    // The message goes out first: neither the typing signal nor redrawing the page (the new
    // bubble, the emptied field, the list brought to its end) may hold it up.
    batch([&] {
        drafts.drop(*open);
        channels.send(std::move(text), std::move(*from), std::nullopt, withFiles ? tray.take(*open) : std::vector<Attachment> {});
        RealtimeLink* link = currentRealtimeLink();
        if (link && open)
            link->emit(events::typingStop, ChannelRef { *open });
    });
}

void sendSticker(ChannelStore& channels, SessionStore& session, ComposerState& state, const std::string& stickerId)
{
    // As for text: the message goes out before the page is redrawn.
    batch([&] {
        // The picker closes even when nobody is signed in and nothing is sent. The draft is not
        // touched, so text being written survives sending a sticker.
        state.pickerOpen.set(false);
        if (std::optional<PublicUser> from = author(session))
            channels.send({}, std::move(*from), stickerId);
    });
}

// The user's last text message the service has, to edit from the composer.
const ChatMessage* lastOwnText(const ChannelStore& channels, const std::string& ownUserId)
{
    const std::vector<ChatMessage>& all = channels.messages.peek();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (canEdit(*it, ownUserId))
            return &*it;
    }
    return nullptr;
}

}

dom::Node composer(ChannelStore& channels, SessionStore& session, Drafts& drafts, ComposerState& state, MessageActionState* actions)
{
    // The open channel's draft, following both the channel and its text.
    auto draft = [&channels, &drafts] {
        const std::optional<std::string>& open = channels.channelId.get();
        return open ? drafts.of(*open) : std::string();
    };
    Node field = el("input")
                     .cls("bare-field composer-input")
                     .attr("type", "text")
                     .attr("placeholder", "Написать сообщение...")
                     .attr("aria-label", "Написать сообщение...")
                     .bindValue(draft)
                     .node();
    dom::on(field, "input", [&channels, &drafts, &state, field](Event&) { draftChanged(channels, drafts, state, field.value()); });
    dom::on(field, "keydown", [&channels, &session, &drafts, actions, field](Event& event) {
        // Keys while an input method is composing belong to it: Enter picks the candidate.
        if (event.isComposing)
            return;
        if (event.key == "Escape" && channels.replyingTo.peek()) {
            event.preventDefault();
            channels.cancelReply();
            return;
        }
        if (event.key == "ArrowUp" && actions && field.value().empty() && !event.shiftKey) {
            const std::string own = session.user.peek() ? session.user.peek()->id : std::string();
            if (const ChatMessage* last = lastOwnText(channels, own)) {
                event.preventDefault();
                actions->editing.set(last->id);
            }
            return;
        }
        if (event.key != "Enter" || event.shiftKey)
            return;
        event.preventDefault();
        submit(channels, session, drafts);
    });
    if (actions) {
        effect([actions, field] {
            if (actions->composerFocus.get() > 0)
                field.focus();
        });
    }

    // Pasting a picture (or any file) puts it in the tray, as choosing it would.
    dom::on(field, "paste", [&channels](Event& event) {
        if (event.files.empty())
            return;
        event.preventDefault();
        if (const std::optional<std::string>& open = channels.channelId.peek())
            uploadTray().add(*open, event.files);
    });

    // The system's file chooser opens from the file field inside the label; the field itself is
    // out of sight but keeps the focus and the keyboard.
    Node chooser = el("input").cls("composer-file-input").attr("type", "file").attr("multiple", "").attr("aria-label", "Прикрепить файл").node();
    dom::on(chooser, "change", [&channels, chooser](Event& event) {
        if (const std::optional<std::string>& open = channels.channelId.peek(); open && !event.files.empty())
            uploadTray().add(*open, event.files);
        // Emptied, so that choosing the same file again is a change again.
        chooser.setValue("");
    });
    Node attachButton = el("label").cls("icon-button composer-button attach-button").attr("title", "Прикрепить файл").child(paperClipIcon(17)).child(chooser);

    Node stickerButton = iconButton("Стикеры", smileyIcon(17))
                             .cls("composer-button sticker-button")
                             .attr("aria-haspopup", "dialog")
                             .bindClass("is-open", [&state] { return state.pickerOpen.get(); })
                             .bindAttr("aria-expanded", [&state]() -> std::optional<std::string> {
                                 return state.pickerOpen.get() ? "true" : "false";
                             })
                             .onClick([&state] { state.pickerOpen.set(!state.pickerOpen.peek()); })
                             .node();

    // Notices that float at the window's foot stand above the composer while one is shown
    // (chat.css, .has-composer), never over what is being typed.
    Node root = dom::document().documentElement();
    root.setClass("has-composer", true);
    onCleanup([root] { root.setClass("has-composer", false); });

    auto openChannel = [&channels] { return channels.channelId.get(); };
    auto sendable = [draft, openChannel] {
        std::optional<std::string> open = openChannel();
        UploadTray& tray = uploadTray();
        if (open && tray.holding(*open))
            return false;
        return !trimText(draft()).empty() || (open && tray.ready(*open));
    };
    dom::El region = el("div").attr("role", "region");
    markLandmark(region.node(), Landmark::Composer, "Новое сообщение", field);
    return region.cls("composer")
        .child(uploadCards(uploadTray(), openChannel))
        .child(replyStrip(channels))
        .child(el("div")
                   .cls("composer-row")
                   .child(attachButton)
                   .child(field)
                   .child(stickerButton)
                   .child(iconButton("Отправить", paperPlaneIcon(17))
                              .cls("composer-button")
                              .bindDisabled([sendable] { return !sendable(); })
                              .onClick([&channels, &session, &drafts] { submit(channels, session, drafts); })))
        .show([&state] { return state.pickerOpen.get(); }, [&channels, &session, &state, stickerButton, field] {
            // After a sticker the focus is back where the next message is typed.
            return stickerPicker([&channels, &session, &state, field](const std::string& id) {
                sendSticker(channels, session, state, id);
                field.focus();
            },
                [&state] { state.pickerOpen.set(false); }, { stickerButton });
        });
}

}
