#include "chat/Composer.h"

#include "chat/ChatIcons.h"
#include "chat/StickerPicker.h"
#include "dom/Builder.h"
#include "dom/Document.h"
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
    if (trimText(text).empty())
        return;
    // The message goes out first: neither the typing signal nor redrawing the page (the new
    // bubble, the emptied field, the list brought to its end) may hold it up.
    batch([&] {
        drafts.drop(*open);
        channels.send(std::move(text), std::move(*from));
        RealtimeLink* link = currentRealtimeLink();
        if (link && open)
            link->emit(events::typingStop, ChannelRef { *open });
    });
}

void sendSticker(ChannelStore& channels, SessionStore& session, ComposerState& state, const std::string& stickerId)
{
    // As for text: the message goes out before the page is redrawn.
    batch([&] {
        state.pickerOpen.set(false);
        if (std::optional<PublicUser> from = author(session))
            channels.send({}, std::move(*from), stickerId);
    });
}

}

dom::Node composer(ChannelStore& channels, SessionStore& session, Drafts& drafts, ComposerState& state)
{
    // The open channel's draft, following both the channel and its text.
    auto draft = [&channels, &drafts] {
        const std::optional<std::string>& open = channels.channelId.get();
        return open ? drafts.of(*open) : std::string();
    };
    Node field = el("input")
                     .cls("composer-input")
                     .attr("type", "text")
                     .attr("placeholder", "Написать сообщение...")
                     .attr("aria-label", "Написать сообщение...")
                     .bindValue(draft)
                     .node();
    dom::on(field, "input", [&channels, &drafts, &state, field](Event&) { draftChanged(channels, drafts, state, field.value()); });
    dom::on(field, "keydown", [&channels, &session, &drafts](Event& event) {
        // Enter while an input method is composing picks the candidate; it is not a send.
        if (event.key != "Enter" || event.shiftKey || event.isComposing)
            return;
        event.preventDefault();
        submit(channels, session, drafts);
    });

    Node stickerButton = el("button")
                             .cls("composer-button sticker-button")
                             .attr("type", "button")
                             .attr("title", "Стикеры")
                             .attr("aria-label", "Стикеры")
                             .attr("aria-haspopup", "dialog")
                             .bindClass("is-open", [&state] { return state.pickerOpen.get(); })
                             .bindAttr("aria-expanded", [&state]() -> std::optional<std::string> {
                                 return state.pickerOpen.get() ? "true" : "false";
                             })
                             .child(smileyIcon(17))
                             .onClick([&state] { state.pickerOpen.set(!state.pickerOpen.peek()); })
                             .node();

    // Notices that float at the window's foot stand above the composer while one is shown
    // (chat.css, .has-composer), never over what is being typed.
    Node root = dom::document().documentElement();
    root.setClass("has-composer", true);
    onCleanup([root] { root.setClass("has-composer", false); });

    dom::El region = el("div").attr("role", "region");
    markLandmark(region.node(), Landmark::Composer, "Новое сообщение", field);
    return region.cls("composer")
        .child(el("div")
                   .cls("composer-row")
                   .child(field)
                   .child(stickerButton)
                   .child(el("button")
                              .cls("composer-button")
                              .attr("type", "button")
                              .attr("title", "Отправить")
                              .attr("aria-label", "Отправить")
                              .bindDisabled([draft] { return trimText(draft()).empty(); })
                              .child(paperPlaneIcon(17))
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
