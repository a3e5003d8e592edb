#include "chat/MessageBubble.h"

#include "chat/ChatIcons.h"
#include "chat/MessageTime.h"
#include "chat/SpokenMessage.h"
#include "chat/StickerCatalogue.h"
#include "dom/Builder.h"
#include "look/AvatarBadge.h"
#include "look/NamedIcon.h"

#include <optional>
#include <tuple>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// What a drawn bubble is built from and does not follow: the author (side and badge), the text
// and the sticker.
using BubbleShape = std::tuple<std::string, std::string, std::string, std::optional<std::string>>;

BubbleShape shapeOf(const ChatMessage& message)
{
    return { message.authorId, message.author.displayName, message.content, message.stickerId };
}

std::string timeText(const ChatMessage& message)
{
    std::string time = clockTime(message.createdAt);
    return message.editedAt ? "изм. " + time : time;
}

bool waiting(const ChatMessage& message)
{
    return message.state == MessageState::Waiting;
}

// The time; a clock mark in its place while the message waits in the outbox.
Node timeLabel(const Field<ChatMessage>& message)
{
    return el("span").cls("message-time").choose([&message] { return waiting(message.get()); }, [&message](bool isWaiting) -> Node {
        if (isWaiting)
            return namedIcon("Ожидает отправки", clockIcon(11)).cls("message-waiting");
        return el("span").bindText([&message] { return timeText(message.get()); });
    });
}

Node stickerPicture(const std::string& stickerId)
{
    if (!findSticker(stickerId))
        return el("span").cls("sticker-missing").attr("role", "img").attr("aria-label", "Стикер").child(smileyIcon(40));
    return el("img")
        .cls("sticker-image")
        .attr("src", stickerImagePath(stickerId))
        .attr("alt", "")
        .attr("draggable", "false");
}

Node content(const Field<ChatMessage>& message, bool own)
{
    const ChatMessage& shown = message.peek();
    if (shown.stickerId) {
        El row = el("div").cls("message-sticker");
        if (!own)
            row.child(timeLabel(message));
        row.child(stickerPicture(*shown.stickerId));
        if (own)
            row.child(timeLabel(message));
        return row;
    }
    return el("div")
        .cls("message-content")
        .child(el("span").cls("message-text").text(shown.content))
        .child(timeLabel(message));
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

Node messageBubble(const Field<ChatMessage>& message, const std::string& ownUserId, const BubbleActions& actions)
{
    const ChatMessage& shown = message.peek();
    bool own = !ownUserId.empty() && shown.authorId == ownUserId;
    El body = el("div")
                  .cls("message-body")
                  .cls(shown.stickerId ? "is-sticker" : "is-text")
                  .bindClass("is-sending", [&message] { return message.get().state == MessageState::Sending; })
                  .bindClass("is-waiting", [&message] { return waiting(message.get()); })
                  .bindClass("is-failed", [&message] { return message.get().state == MessageState::Failed; });
    body.child(content(message, own));
    body.show([&message] { return message.get().state == MessageState::Failed; },
        [&message, actions] { return failedLine(message.peek(), actions); });

    El row = el("div").cls(own ? "message is-own" : "message");
    if (!own)
        row.child(avatarBadge({ shown.author.id, shown.author.displayName, std::nullopt }, 28, false));
    return row.child(body);
}

}

Node messageRow(const Field<ChatMessage>& message, const std::string& ownUserId, const BubbleActions& actions,
    std::function<bool()> startsNew, std::function<Node()> divider)
{
    El row = el("div").cls("message-row").attr("role", "listitem").bindAttr("aria-label", [&message]() -> std::optional<std::string> {
        return spokenListEntry(message.get());
    });
    if (startsNew && divider)
        row.show(std::move(startsNew), std::move(divider));
    row.choose([&message] { return shapeOf(message.get()); },
        [&message, ownUserId, actions](const BubbleShape&) { return messageBubble(message, ownUserId, actions); });
    return row;
}

}
