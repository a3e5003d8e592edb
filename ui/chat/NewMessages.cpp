/*
 * Finds where a conversation's unread messages begin and builds the divider and the jump button
 * that go with that place. The search trusts the last-read id when it is listed and falls back to
 * counting from the end.
 */
#include "chat/NewMessages.h"

#include "chat/ChatIcons.h"
#include "dom/Builder.h"

#include <algorithm>

namespace tovik {

using dom::el;

std::optional<std::string> firstUnreadMessage(const std::vector<ChatMessage>& messages, const std::string& ownUserId,
    const std::optional<std::string>& lastReadId, int unread)
{
    if (unread <= 0)
        return std::nullopt;
    // A message that still has a sending state is not counted as someone else's.
    auto byOthers = [&ownUserId](const ChatMessage& m) { return m.authorId != ownUserId && !m.state; };
    if (lastReadId) {
        auto read = std::find_if(messages.begin(), messages.end(), [&](const ChatMessage& m) { return m.id == *lastReadId; });
        // Once the last-read message is found, the count no longer matters: with nothing by others
        // after it, the result is none.
        if (read != messages.end()) {
            auto first = std::find_if(std::next(read), messages.end(), byOthers);
            return first == messages.end() ? std::nullopt : std::optional<std::string>(first->id);
        }
    }
    std::optional<std::string> first;
    int counted = 0;
    // With unread 2 and, from the end, other C, own, other B, other A, the walk takes C, skips the
    // own one and stops at B.
    for (auto it = messages.rbegin(); it != messages.rend() && counted < unread; ++it) {
        if (byOthers(*it)) {
            first = it->id;
            ++counted;
        }
    }
    return first;
}

dom::Node newMessagesDivider()
{
    return el("div").cls("new-messages-divider").attr("role", "separator").child(el("span").text("Новые сообщения"));
}

dom::Node jumpToNewButton(std::function<void()> jump)
{
    return el("div").cls("jump-to-new-place").child(el("button")
                                                        .cls("jump-to-new")
                                                        .attr("type", "button")
                                                        .child(arrowUpIcon(12))
                                                        .child(el("span").text("Перейти к новым"))
                                                        .onClick(std::move(jump)));
}

}
