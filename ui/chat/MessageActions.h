#pragma once

#include "base/Reactive.h"
#include "chat/ChannelStore.h"
#include "dom/Node.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tovik {

// The reactions a message can get, in the order they are offered.
inline constexpr std::array<const char*, 8> reactionEmoji { "👍", "❤️", "😂", "😮", "😢", "🔥", "🎉", "👀" };

// How long a message the reader was brought to stays highlighted.
inline constexpr std::int64_t jumpHighlightMs = 1600;

// What the open conversation's message actions share between the list, its rows, the composer
// and the delete dialog, for as long as the conversation view lives. Message ids throughout.
struct MessageActionState {
    Field<std::optional<std::string>> editing;          // edited in place
    Field<std::optional<std::string>> confirmingDelete; // "Удалить сообщение?" asks about it
    Field<std::optional<std::string>> menu;             // its context menu is open
    Field<std::optional<std::string>> picker;           // its toolbar's row of reactions is open
    Field<std::optional<std::string>> highlighted;      // just brought into view from a quote
    // The row in the tab order, by row key (the arrow keys move it); none: the last one.
    Field<std::optional<std::string>> current;
    // Bumped when the composer should take the focus back (a reply chosen, an edit done).
    Field<std::uint64_t> composerFocus { 0 };
    // The rows drawn now, by row key, to move the focus between them.
    std::map<std::string, dom::Node> rows;
    // Held for as long as the state lives: work that ends later (a save on its way) sees whether
    // it still does.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};

// What a row needs to offer the actions. Without `channels` and `state` a row offers none.
struct MessageActionHooks {
    ChannelStore* channels = nullptr;
    MessageActionState* state = nullptr;
    // A member's shown name, for who reacted.
    std::function<std::string(const std::string& userId)> nameOf;
    // Brings the message into view and highlights it, reading back through the history if needed.
    std::function<void(const std::string& messageId)> jumpTo;
};

// A row's key: an entry keeps its row from sending to confirmation by its clientTempId.
std::string messageRowKey(const Message& message);

// Whether the message can be answered and reacted to (the service has it), and edited or deleted
// by `ownUserId` (their own; only text is edited).
bool canActOn(const Message& message);
bool canEdit(const Message& message, const std::string& ownUserId);
bool canDelete(const Message& message, const std::string& ownUserId);

// The actions, as the toolbar, the menu and the keys start them.
void startReply(const MessageActionHooks& hooks, const Message& message);
void startEdit(const MessageActionHooks& hooks, const Message& message);
void askToDelete(const MessageActionHooks& hooks, const Message& message);
void toggleReaction(const MessageActionHooks& hooks, const Message& message, const std::string& emoji, const std::string& ownUserId);

// The small toolbar over a hovered bubble: a reaction button (opening the eight emoji in a row),
// "Ответить", and for one's own text "Изменить" and "Удалить".
dom::Node messageToolbar(const Field<ChatMessage>& message, const std::string& ownUserId, const MessageActionHooks& hooks);
// The same actions as a context menu, in words, the eight emoji along its top; Escape or a click
// anywhere closes it.
dom::Node messageMenu(const Field<ChatMessage>& message, const std::string& ownUserId, const MessageActionHooks& hooks);

// Keys on a focused row: R replies, E edits, Delete deletes, ArrowUp/ArrowDown move to the row
// above or below, the context-menu key (or Shift+F10) opens the menu. True when the key was used.
bool handleRowKey(dom::Event& event, const ChatMessage& message, const std::string& ownUserId, const MessageActionHooks& hooks);

}
