/*
 * Draws one message as a row: an optional divider, the bubble, and the reaction pills beneath it.
 * The bubble is built anew when something in its BubbleShape changes; the time, the sending marks,
 * the overlay and the pills follow the message in regions and bindings of their own. Handlers hold
 * the message field by reference, so it must outlive the row. The row owns the hover flag and
 * registers its node in the shared state for moving the focus. Without that state the row is
 * plain: no quote, pills, toolbar, menu or keys.
 */
#include "chat/MessageBubble.h"

#include "attachments/AttachmentViews.h"
#include "chat/ChatIcons.h"
#include "chat/MessageTime.h"
#include "chat/SpokenMessage.h"
#include "chat/StickerCatalogue.h"
#include "dom/Builder.h"
#include "look/AvatarBadge.h"
#include "look/NamedIcon.h"
#include "session/TextRules.h"

#include <algorithm>
#include <memory>

#include <optional>
#include <tuple>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// What a drawn bubble is built from and does not follow: the author (side and badge), the text,
// the sticker, the attachments, the quote, and whether its text is being edited. All of them
// change seldom, so the row holds no region of its own for any.
using BubbleShape = std::tuple<std::string, std::string, std::string, std::optional<std::string>, std::vector<Attachment>,
    std::optional<MessageQuote>, bool>;

// Whatever the bubble reads with peek() and draws once has to be listed here, or it goes stale.
// The sending state, the times and the reactions are left out because they are followed
// separately. Editing is reduced to a yes or no for this message, so moving the edit from one
// message to another alters the shape of those two only.
BubbleShape shapeOf(const ChatMessage& message, const MessageActionState* state)
{
    const bool editing = state && state->editing.get() == message.id;
    return { message.authorId, message.author.displayName, message.content, message.stickerId, message.attachments, message.replyTo,
        editing };
}

std::string timeText(const ChatMessage& message)
{
    std::string time = clockTime(message.createdAt);
    return message.editedAt ? "(изменено) " + time : time;
}

// A confirmed message has an empty state, which equals none of the values, so it never counts as
// waiting.
bool waiting(const ChatMessage& message)
{
    return message.state == MessageState::Waiting;
}

// The time; a clock mark in its place while the message waits in the outbox.
Node timeLabel(const Field<ChatMessage>& message)
{
    // The two looks are chosen by a yes or no, and the time binds its own text, so the edited mark
    // can appear without this label being chosen anew.
    return el("span").cls("message-time").choose([&message] { return waiting(message.get()); }, [&message](bool isWaiting) -> Node {
        if (isWaiting)
            return namedIcon("Ожидает отправки", clockIcon(11)).cls("message-waiting");
        return el("span").bindText([&message] { return timeText(message.get()); });
    });
}

Node stickerPicture(const std::string& stickerId)
{
    // A sticker id the catalogue does not know gets a labelled smiley, so no image is asked for
    // under an unknown id.
    if (!findSticker(stickerId))
        return el("span").cls("sticker-missing").attr("role", "img").attr("aria-label", "Стикер").child(smileyIcon(40));
    return el("img")
        .cls("sticker-image")
        .attr("src", stickerImagePath(stickerId))
        .attr("alt", "")
        .attr("draggable", "false");
}

// The text as a field while it is edited in place: Enter saves (the field stays, with a line
// saying so, when the service refuses), Escape puts it away. Keys typed here are the field's own.
Node editor(const Field<ChatMessage>& message, const MessageActionHooks& hooks)
{
    // Shared with the key handler and the answer to the save, either of which may run after this
    // function has returned.
    auto failed = std::make_shared<Field<bool>>(false);
    auto saving = std::make_shared<bool>(false);
    MessageActionState& state = *hooks.state;
    // Ends the edit for both outcomes, saved and cancelled. Clearing the id changes the bubble's
    // shape, which puts the plain text back, and the raised counter calls the focus to the
    // composer.
    auto done = [&state] {
        batch([&] {
            state.editing.set(std::nullopt);
            state.composerFocus.set(state.composerFocus.peek() + 1);
        });
    };
    Node field = el("input")
                     .cls("message-edit-input")
                     .attr("type", "text")
                     .attr("aria-label", "Изменить сообщение")
                     .autofocus()
                     .node();
    field.setValue(message.peek().content);
    dom::on(field, "keydown", [&message, hooks, field, failed, saving, done](dom::Event& event) {
        // The field lies inside the row, whose own handler would take a typed "r" for a reply and
        // Delete for deleting the message. It comes before the composition test so that those keys
        // are held back too.
        event.stopPropagation();
        // Enter may only be accepting a word in an input method here, and must not save.
        if (event.isComposing)
            return;
        if (event.key == "Escape") {
            event.preventDefault();
            done();
            return;
        }
        if (event.key != "Enter" || event.shiftKey)
            return;
        event.preventDefault();
        // A second Enter while the answer is still due sends nothing.
        if (*saving)
            return;
        std::string text = field.value();
        // Blank text is refused unless the message has files, which can stand without words. The
        // trimming is for this test only; the text is sent as typed.
        if (trimText(text).empty() && message.peek().attachments.empty())
            return;
        *saving = true;
        const std::string id = message.peek().id;
        // The saved text redraws the bubble, and this field with it: the outcome goes by the state.
        std::weak_ptr<int> life = hooks.state->life;
        // Held weakly: when the bubble has been redrawn meanwhile, the old line is gone and there
        // is nothing to show the failure in.
        std::weak_ptr<Field<bool>> shown = failed;
        hooks.channels->editMessage(id, std::move(text)).then([life, shown, saving, done, &state = *hooks.state, id](bool saved) {
            *saving = false;
            // The order matters: state is a plain reference and may be read only once life shows
            // that it still exists. If the user left "m1" and began on "m2" before the answer
            // came, the ids differ and the new edit stays open.
            if (life.expired() || state.editing.peek() != id)
                return; // the conversation, or this edit, was put away meanwhile
            if (saved)
                done();
            else if (auto line = shown.lock())
                line->set(true);
        });
    });
    // One line serves as both the hint and the error. After a refusal the field keeps what was
    // typed, and Enter tries again, as saving is back to false.
    return el("div")
        .cls("message-edit")
        .child(field)
        .child(el("div").cls("message-edit-hint").bindText([failed] {
            return failed->get() ? std::string("Не удалось сохранить") : std::string("Enter — сохранить, Esc — отмена");
        }).bindClass("is-error", [failed] { return failed->get(); }));
}

// The id is copied into the handler, since the quote passed in belongs to a message that may be
// replaced later. A quoted sticker has no text to show, so a word stands for it.
Node quote(const MessageQuote& replyTo, const MessageActionHooks& hooks)
{
    std::string excerpt = replyTo.stickerId ? std::string("Стикер") : replyTo.content;
    return el("button")
        .cls("message-quote")
        .attr("type", "button")
        .attr("title", "Перейти к сообщению")
        .child(el("span").cls("message-quote-author").text(replyTo.author.displayName))
        .child(el("span").cls("message-quote-text").text(excerpt))
        .onClick([hooks, id = replyTo.id] {
            // Calling an empty std::function throws, so a row without jumpTo just ignores the
            // click.
            if (hooks.jumpTo)
                hooks.jumpTo(id);
        });
}

Node content(const Field<ChatMessage>& message, bool own, const MessageActionHooks& hooks)
{
    // Read once on purpose: a change of the text, sticker, files or quote changes the shape and
    // brings a new call.
    const ChatMessage& shown = message.peek();
    // A sticker comes first and alone: for such a message neither text nor files are drawn.
    if (shown.stickerId) {
        El row = el("div").cls("message-sticker");
        if (!own)
            row.child(timeLabel(message));
        row.child(stickerPicture(*shown.stickerId));
        if (own)
            row.child(timeLabel(message));
        return row;
    }
    El text = el("div").cls("message-content");
    if (!shown.attachments.empty()) {
        text.cls("has-attachments");
        text.child(messageAttachments(shown.attachments));
    }
    // Files may stand in for the text.
    const bool withText = !shown.content.empty() || shown.attachments.empty();
    // peek() is enough, as shapeOf follows the editing id and redraws the bubble when it changes.
    // The editor comes before the withText test, so a message with files only can be given a text.
    if (hooks.state && hooks.state->editing.peek() == shown.id)
        text.child(editor(message, hooks));
    else if (withText)
        text.child(el("span").cls("message-text").text(shown.content));
    return text.child(timeLabel(message));
}

// Who gave the reaction, by name, in the order they gave it.
std::string reactorNames(const Reaction& reaction, const MessageActionHooks& hooks)
{
    // The comma goes before each name but the first: ids "u1" and "u2" without nameOf give "u1,
    // u2".
    std::string names;
    for (const std::string& userId : reaction.userIds) {
        if (!names.empty())
            names += ", ";
        names += hooks.nameOf ? hooks.nameOf(userId) : userId;
    }
    return names;
}

// The pills under the bubble, drawn into `parent` anew whenever the reactions change.
void reactionPills(const Node& parent, const Field<ChatMessage>& message, const std::string& ownUserId, const MessageActionHooks& hooks)
{
    // Keyed by the reactions alone, so a change of the text or the sending state does not concern
    // the pills. With no reactions nothing is drawn, not even an empty box.
    dom::choose(parent, [&message] { return message.get().reactions; },
        [&message, ownUserId, hooks](const std::vector<Reaction>& reactions) -> Node {
            if (reactions.empty())
                return {};
            El pills = el("div").cls("message-reactions");
            for (const Reaction& reaction : reactions) {
                // Marks the user's own reaction both by class and by aria-pressed, as the pill
                // works as a switch.
                const bool mine = std::find(reaction.userIds.begin(), reaction.userIds.end(), ownUserId) != reaction.userIds.end();
                const std::string count = std::to_string(reaction.userIds.size());
                const std::string names = reactorNames(reaction, hooks);
                pills.child(el("button")
                                .cls(mine ? "reaction-pill is-own" : "reaction-pill")
                                .attr("type", "button")
                                .attr("title", names)
                                .attr("aria-label", reaction.emoji + " " + count + ": " + names)
                                .attr("aria-pressed", mine ? "true" : "false")
                                .child(el("span").cls("reaction-emoji").text(reaction.emoji))
                                .child(el("span").cls("reaction-count").text(count))
                                .onClick([&message, hooks, emoji = reaction.emoji, ownUserId] {
                                    // Reads the message as it is at the click, and toggleReaction
                                    // itself refuses one that cannot be acted on.
                                    toggleReaction(hooks, message.peek(), emoji, ownUserId);
                                }));
            }
            return pills;
        });
}

El smallAction(Node icon, const std::string& word, std::function<void()> action)
{
    return el("button")
        .cls("message-action")
        .attr("type", "button")
        .child(icon)
        .child(el("span").text(word))
        .onClick(std::move(action));
}

Node failedLine(const ChatMessage& message, const BubbleActions& actions)
{
    // An entry that failed has no id from the service, so it is named by its clientTempId. Without
    // one, or without a handler, the buttons do nothing.
    std::optional<std::string> tempId = message.clientTempId;
    return el("div")
        .cls("message-failed")
        .child(alertCircleIcon(12))
        .child(el("span").text("Не отправлено"))
        .child(smallAction(retryIcon(11), "Повторить", [tempId, retry = actions.retry] {
            if (tempId && retry)
                retry(*tempId);
        }))
        .child(smallAction(wasteBinIcon(11), "Удалить", [tempId, discard = actions.discard] {
            if (tempId && discard)
                discard(*tempId);
        }));
}

// What stands over the bubble: the toolbar while the pointer is over it (or its row of
// reactions is open), the context menu while that is open.
enum class Overlay { None, Toolbar, Menu };

// The hover flag comes from the row rather than being made here, so a bubble redrawn under a
// resting pointer still shows its toolbar.
Node messageBubble(const Field<ChatMessage>& message, const std::string& ownUserId, const BubbleActions& actions,
    const std::shared_ptr<Field<bool>>& hovered)
{
    const ChatMessage& shown = message.peek();
    // With no user id known, no message counts as own, and each is drawn with its author's badge.
    bool own = !ownUserId.empty() && shown.authorId == ownUserId;
    const MessageActionHooks& hooks = actions.hooks;
    // These classes follow the message directly, so going from sending to confirmed or failed does
    // not rebuild the bubble.
    El body = el("div")
                  .cls("message-body")
                  .cls(shown.stickerId ? "is-sticker" : "is-text")
                  .bindClass("is-sending", [&message] { return message.get().state == MessageState::Sending; })
                  .bindClass("is-waiting", [&message] { return waiting(message.get()); })
                  .bindClass("is-failed", [&message] { return message.get().state == MessageState::Failed; });
    if (hooks.state && shown.replyTo)
        body.child(quote(*shown.replyTo, hooks));
    body.child(content(message, own, hooks));
    // The line comes and goes with the failed state, which is not part of the shape.
    body.show([&message] { return message.get().state == MessageState::Failed; },
        [&message, actions] { return failedLine(message.peek(), actions); });

    El row = el("div").cls(own ? "message is-own" : "message");
    if (!own)
        row.child(avatarBadge({ shown.author.id, shown.author.displayName, std::nullopt }, 28, false));
    // Everything below needs the shared state, so a row without it ends here with just the badge
    // and the body.
    if (!hooks.state)
        return row.child(body);
    MessageActionState& state = *hooks.state;
    El stack = el("div").cls("message-stack").child(body);
    // The order of the tests settles what wins: an unconfirmed or edited message gets nothing over
    // it, and an open menu hides the toolbar. With the pointer gone but the picker still at this
    // id the answer is Toolbar, so the row of emoji does not vanish while the user reaches for it.
    stack.choose(
        [&message, &state, hovered] {
            const ChatMessage& m = message.get();
            if (!canActOn(m) || state.editing.get() == m.id)
                return Overlay::None;
            if (state.menu.get() == m.id)
                return Overlay::Menu;
            return hovered->get() || state.picker.get() == m.id ? Overlay::Toolbar : Overlay::None;
        },
        [&message, ownUserId, hooks](Overlay overlay) -> Node {
            if (overlay == Overlay::Menu)
                return messageMenu(message, ownUserId, hooks);
            if (overlay == Overlay::Toolbar)
                return messageToolbar(message, ownUserId, hooks);
            return {};
        });
    return row.child(stack);
}

}

Node messageRow(const Field<ChatMessage>& message, const std::string& ownUserId, const BubbleActions& actions,
    std::function<bool()> startsNew, std::function<Node()> divider)
{
    El row = el("div").cls("message-row").attr("role", "listitem").bindAttr("aria-label", [&message]() -> std::optional<std::string> {
        return spokenListEntry(message.get());
    });
    // Shared, because the mouse handlers and each bubble drawn in this row use the same flag.
    auto hovered = std::make_shared<Field<bool>>(false);
    if (MessageActionState* state = actions.hooks.state) {
        // Taken once for the row's whole life. It holds through confirmation because the service's
        // record keeps the clientTempId of the entry it replaces.
        const std::string key = messageRowKey(message.peek());
        Node node = row.node();
        state->rows[key] = node;
        // A new row may have registered under the same key before this one is cleaned up.
        // Comparing the nodes keeps the old row from erasing the new one's entry.
        onCleanup([state, key, node] {
            if (auto at = state->rows.find(key); at != state->rows.end() && at->second == node)
                state->rows.erase(at);
        });
        // The current row alone is a stop for Tab; the rest, at "-1", can still be focused by a
        // click or by moveFocus.
        row.bindAttr("tabindex", [state, key] { return std::optional<std::string>(state->current.get() == key ? "0" : "-1"); })
            .bindClass("is-highlighted", [state, &message] { return state->highlighted.get() == message.get().id; })
            .on("mouseenter", [hovered](dom::Event&) { hovered->set(true); })
            .on("mouseleave", [hovered](dom::Event&) { hovered->set(false); })
            .on("keydown", [&message, ownUserId, hooks = actions.hooks, state, key](dom::Event& event) {
                // A row focused by a click takes its place in the tab order with its first key.
                state->current.set(key);
                // Runs after current is set to this row, because an arrow key then moves it on to
                // the neighbour; the other way round it would be set back here. Used keys go no
                // further, so the arrows do not scroll the list.
                if (handleRowKey(event, message.peek(), ownUserId, hooks)) {
                    event.preventDefault();
                    event.stopPropagation();
                }
            })
            .on("contextmenu", [&message, state](dom::Event& event) {
                // A message not yet confirmed has no actions, so the browser's own menu is left to
                // open.
                if (!canActOn(message.peek()))
                    return;
                event.preventDefault();
                // The picker is closed in the same step, so that the row of emoji is not open in
                // two places. Setting the id also closes the menu of another message.
                batch([&] {
                    state->picker.set(std::nullopt);
                    state->menu.set(message.peek().id);
                });
            });
    }
    // Both are needed, the condition and what to draw. This is their last use, so they are moved.
    if (startsNew && divider)
        row.show(std::move(startsNew), std::move(divider));
    // shapeOf reads the message with get(), so each change to it is looked at, but the bubble
    // depends on the shape alone.
    row.choose([&message, state = actions.hooks.state] { return shapeOf(message.get(), state); },
        [&message, ownUserId, actions, hovered](const BubbleShape&) { return messageBubble(message, ownUserId, actions, hovered); });
    // Under the bubble, so that the bubble and the badge keep their common bottom line.
    if (actions.hooks.state) {
        const bool own = !ownUserId.empty() && message.peek().authorId == ownUserId;
        if (own)
            row.cls("is-own");
        // Kept outside the bubble's region, so a reaction arriving during an edit does not rebuild
        // the field and lose what was typed.
        reactionPills(row.node(), message, ownUserId, actions.hooks);
    }
    return row;
}

}
