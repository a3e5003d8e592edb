#include "chat/MessageBubble.h"

#include "chat/ChatIcons.h"
#include "chat/MessageTime.h"
#include "chat/StickerCatalogue.h"
#include "dom/Builder.h"
#include "shell/AvatarBadge.h"

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

Node timeLabel(const ChatMessage& message)
{
    std::string time = clockTime(message.createdAt);
    return el("span").cls("message-time").text(message.editedAt ? "изм. " + time : time);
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

Node content(const ChatMessage& message, bool own)
{
    if (message.stickerId) {
        El row = el("div").cls("message-sticker");
        if (!own)
            row.child(timeLabel(message));
        row.child(stickerPicture(*message.stickerId));
        if (own)
            row.child(timeLabel(message));
        return row;
    }
    return el("div")
        .cls("message-content")
        .child(el("span").cls("message-text").text(message.content))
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

}

Node messageBubble(const ChatMessage& message, const std::string& ownUserId, const BubbleActions& actions)
{
    bool own = !ownUserId.empty() && message.authorId == ownUserId;
    bool failed = message.state == MessageState::Failed;
    El body = el("div").cls("message-body").cls(message.stickerId ? "is-sticker" : "is-text");
    if (message.state == MessageState::Sending)
        body.cls("is-sending");
    if (failed)
        body.cls("is-failed");
    body.child(content(message, own));
    if (failed)
        body.child(failedLine(message, actions));

    El row = el("div").cls(own ? "message is-own" : "message");
    if (!own)
        row.child(avatarBadge({ message.author.id, message.author.displayName, std::nullopt }, 28, false));
    return row.child(body);
}

}
