/*
 * Offers the actions on a message through a toolbar, a context menu and keys, which all lead to
 * the same few start functions. Those either call the channel store or write a message id into the
 * shared MessageActionState, whose fields the drawn rows follow. Handlers keep references to the
 * message field and the state, so both must outlive the nodes built here. The state must be set
 * before these functions use it, while a null channels turns replies, reactions and row keys off.
 */
#include "chat/MessageActions.h"

#include "chat/ChatIcons.h"
#include "chat/LiveEdits.h"
#include "dom/Builder.h"
#include "keyboard/EscapeLayers.h"
#include "look/IconButton.h"

#include <algorithm>
#include <utility>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// The start functions call this inside a batch of their own, so closing the popups and the
// action's own change go together.
void closePopups(MessageActionState& state)
{
    batch([&] {
        state.menu.set(std::nullopt);
        state.picker.set(std::nullopt);
    });
}

El toolButton(const std::string& title, Node icon, std::function<void()> action)
{
    return iconButton(title, icon).cls("message-tool").onClick(std::move(action));
}

// The eight emoji in a row; the user's own highlighted.
Node reactionRow(const Field<ChatMessage>& message, const std::string& ownUserId, const MessageActionHooks& hooks)
{
    // Each button captures its own copy of the emoji but only a reference to the message. It is
    // highlighted when the user's id stands among those listed for that emoji.
    El row = el("div").cls("reaction-choices").attr("role", "group").attr("aria-label", "Реакции");
    for (const char* emoji : reactionEmoji) {
        std::string e = emoji;
        row.child(el("button")
                      .cls("reaction-choice")
                      .attr("type", "button")
                      .attr("title", e)
                      .attr("aria-label", e)
                      .bindClass("is-own",
                          [&message, e, ownUserId] {
                              const auto& reactions = message.get().reactions;
                              return std::any_of(reactions.begin(), reactions.end(), [&](const Reaction& r) {
                                  return r.emoji == e && std::find(r.userIds.begin(), r.userIds.end(), ownUserId) != r.userIds.end();
                              });
                          })
                      .text(e)
                      .onClick([&message, e, ownUserId, hooks] {
                          toggleReaction(hooks, message.peek(), e, ownUserId);
                          closePopups(*hooks.state);
                      }));
    }
    return row;
}

// Moves the focus to the drawn row `step` rows away (-1 above, 1 below), if there is one.
bool moveFocus(const ChatMessage& from, int step, const MessageActionHooks& hooks)
{
    // The neighbour is looked up in the list of messages, not among the drawn rows: the map of
    // rows is sorted by key, not by place in the conversation.
    const std::vector<ChatMessage>& all = hooks.channels->messages.peek();
    const std::string key = messageRowKey(from);
    auto at = std::find_if(all.begin(), all.end(), [&](const ChatMessage& m) { return messageRowKey(m) == key; });
    if (at == all.end())
        return false;
    // The index is signed, so one step up from the first row gives -1 and is refused before the
    // cast. With three messages, a step down from index 2 gives 3 and is refused as well.
    auto index = at - all.begin() + step;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(all.size()))
        return false;
    const std::string target = messageRowKey(all[static_cast<std::size_t>(index)]);
    auto row = hooks.state->rows.find(target);
    // A message can be listed without having a row drawn; the focus then stays where it is.
    if (row == hooks.state->rows.end())
        return false;
    // The tab stop moves along with the focus, since the rows take their tabindex from this key.
    hooks.state->current.set(target);
    row->second.focus();
    return true;
}

}

// The prefixes keep the two kinds of id from meeting: a clientTempId "7" gives "c:7", a message id
// "7" gives "m:7".
std::string messageRowKey(const Message& message)
{
    return message.clientTempId ? "c:" + *message.clientTempId : "m:" + message.id;
}

bool canActOn(const Message& message)
{
    return !message.state && !isTemporary(message);
}

// An empty ownUserId owns nothing, even a message whose author id is empty too. A sticker message
// has no text to change, so it can be deleted but not edited.
bool canEdit(const Message& message, const std::string& ownUserId)
{
    return canActOn(message) && !ownUserId.empty() && message.authorId == ownUserId && !message.stickerId;
}

bool canDelete(const Message& message, const std::string& ownUserId)
{
    return canActOn(message) && !ownUserId.empty() && message.authorId == ownUserId;
}

// When the message cannot be answered nothing changes at all, and open popups stay open.
void startReply(const MessageActionHooks& hooks, const Message& message)
{
    if (!hooks.channels || !canActOn(message))
        return;
    batch([&] {
        closePopups(*hooks.state);
        hooks.channels->replyTo(message);
        // A counter rather than a flag, so that two replies in a row are two changes: 3 becomes 4,
        // then 5.
        hooks.state->composerFocus.set(hooks.state->composerFocus.peek() + 1);
    });
}

// Callers ask canEdit first, as it is not asked again here. One field holds the id, so starting an
// edit ends the one under way on another message.
void startEdit(const MessageActionHooks& hooks, const Message& message)
{
    batch([&] {
        closePopups(*hooks.state);
        hooks.state->editing.set(message.id);
    });
}

// Only raises the question; nothing is deleted here. The callers have asked canDelete before.
void askToDelete(const MessageActionHooks& hooks, const Message& message)
{
    batch([&] {
        closePopups(*hooks.state);
        hooks.state->confirmingDelete.set(message.id);
    });
}

// Leaves the popups alone, as the pills under a bubble call it too; the row of emoji closes them
// itself.
void toggleReaction(const MessageActionHooks& hooks, const Message& message, const std::string& emoji, const std::string& ownUserId)
{
    if (hooks.channels && canActOn(message))
        hooks.channels->toggleReaction(message.id, emoji, ownUserId);
}

Node messageToolbar(const Field<ChatMessage>& message, const std::string& ownUserId, const MessageActionHooks& hooks)
{
    // Read once, so which buttons there are is settled when the toolbar is drawn, while the
    // handlers read the message anew at each click.
    const ChatMessage& shown = message.peek();
    const std::string id = shown.id;
    MessageActionState& state = *hooks.state;
    El bar = el("div").cls("message-toolbar").attr("role", "toolbar").attr("aria-label", "Действия с сообщением");
    // A second press closes the row: with the picker at this id it becomes empty, with none or
    // another id it becomes this one.
    bar.child(toolButton("Реакция", smileyIcon(15), [&state, id] {
        state.picker.set(state.picker.peek() == id ? std::nullopt : std::optional<std::string>(id));
    }).bindClass("is-open", [&state, id] { return state.picker.get() == id; }));
    bar.child(toolButton("Ответить", replyIcon(15), [&message, hooks] { startReply(hooks, message.peek()); }));
    if (canEdit(shown, ownUserId))
        bar.child(toolButton("Изменить", pencilIcon(15), [&message, hooks] { startEdit(hooks, message.peek()); }));
    if (canDelete(shown, ownUserId))
        bar.child(toolButton("Удалить", wasteBinIcon(15), [&message, hooks] { askToDelete(hooks, message.peek()); }).cls("is-danger"));
    // Escape is taken up when the row of emoji is built, not with the toolbar, so merely pointing
    // at a bubble does not claim the key.
    bar.show([&state, id] { return state.picker.get() == id; }, [&message, &state, ownUserId, hooks] {
        closeOnEscape([&state] { state.picker.set(std::nullopt); });
        return reactionRow(message, ownUserId, hooks);
    });
    return bar;
}

Node messageMenu(const Field<ChatMessage>& message, const std::string& ownUserId, const MessageActionHooks& hooks)
{
    const ChatMessage& shown = message.peek();
    MessageActionState& state = *hooks.state;
    auto item = [](const std::string& word, Node icon, std::function<void()> action) {
        return el("button").cls("message-menu-item").attr("type", "button").attr("role", "menuitem").child(icon).child(el("span").text(word)).onClick(
            std::move(action));
    };
    Node first;
    El menu = el("div").cls("message-menu").attr("role", "menu").attr("aria-label", "Действия с сообщением");
    menu.child(reactionRow(message, ownUserId, hooks));
    El reply = item("Ответить", replyIcon(14), [&message, hooks] { startReply(hooks, message.peek()); });
    // Replying is the one item every menu has, so it takes the first focus although the emoji
    // stand above it.
    first = reply.node();
    menu.child(reply);
    if (canEdit(shown, ownUserId))
        menu.child(item("Изменить", pencilIcon(14), [&message, hooks] { startEdit(hooks, message.peek()); }));
    if (canDelete(shown, ownUserId))
        menu.child(item("Удалить", wasteBinIcon(14), [&message, hooks] { askToDelete(hooks, message.peek()); }).cls("is-danger"));
    // A press inside stays inside; any other press, or Escape, closes the menu.
    menu.on("click", [](dom::Event& event) { event.stopPropagation(); });
    closeOnEscape([&state] { state.menu.set(std::nullopt); });
    // Clicks inside are stopped at the menu and do not get here; an item closes the menu through
    // its own action instead.
    dom::onWindow("click", [&state](dom::Event&) { state.menu.set(std::nullopt); });
    // The menu is not in the page until it has been returned, and a node outside the page cannot
    // take the focus.
    dom::after(0, [first] { first.focus(); });
    return menu;
}

bool handleRowKey(dom::Event& event, const ChatMessage& message, const std::string& ownUserId, const MessageActionHooks& hooks)
{
    // Combinations such as Ctrl+R stay with the browser, and keys that belong to an input method's
    // composition are not commands.
    if (!hooks.channels || event.ctrlKey || event.altKey || event.metaKey || event.isComposing)
        return false;
    const std::string& key = event.key;
    if (key == "ArrowUp" || key == "ArrowDown") {
        // Used even at the first or last row: the keys move between rows, never scroll the list.
        moveFocus(message, key == "ArrowUp" ? -1 : 1, hooks);
        return true;
    }
    // Must come before the Shift test below, which would otherwise turn Shift+F10 away.
    if (key == "ContextMenu" || (key == "F10" && event.shiftKey)) {
        if (!canActOn(message))
            return false;
        hooks.state->menu.set(message.id);
        return true;
    }
    if (event.shiftKey)
        return false;
    // On the Russian layout "к" sits on the R key and "у" on the E key, so the same keys work in
    // both. With Shift ruled out above, the capitals are there for Caps Lock.
    if ((key == "r" || key == "R" || key == "к" || key == "К") && canActOn(message)) {
        startReply(hooks, message);
        return true;
    }
    if ((key == "e" || key == "E" || key == "у" || key == "У") && canEdit(message, ownUserId)) {
        startEdit(hooks, message);
        return true;
    }
    if (key == "Delete" && canDelete(message, ownUserId)) {
        askToDelete(hooks, message);
        return true;
    }
    return false;
}

}
