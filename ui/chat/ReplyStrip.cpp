/*
 * Draws the quote of the message being replied to, with a button that cancels the reply, choosing
 * its content from the channel store's replyingTo field.
 */
#include "chat/ReplyStrip.h"

#include "chat/ChatIcons.h"
#include "dom/Builder.h"
#include "look/IconButton.h"

namespace tovik {

using dom::el;
using dom::Node;

Node replyStrip(ChannelStore& channels)
{
    // The callbacks hold the store by reference, so it must outlive this node.
    return el("div").cls("reply-strip-slot").choose([&channels] { return channels.replyingTo.get(); },
        [&channels](const std::optional<MessageQuote>& quote) -> Node {
            if (!quote)
                return {};
            // A quote with a sticker id shows the word "Стикер" in place of its content.
            return el("div")
                .cls("reply-strip")
                .attr("role", "group")
                .attr("aria-label", "Ответ на сообщение")
                .child(el("span").cls("reply-strip-icon").child(replyIcon(15)))
                .child(el("div")
                           .cls("reply-strip-quote")
                           .child(el("span").cls("reply-strip-author").text(quote->author.displayName))
                           .child(el("span").cls("reply-strip-text").text(quote->stickerId ? std::string("Стикер") : quote->content)))
                .child(iconButton("Отменить ответ", crossIcon(14)).onClick([&channels] { channels.cancelReply(); }));
        });
}

}
