/*
 * Turns the offer held in the call store into an overlay card and takes it away when the offer is
 * gone. The layer watches `incoming`: an empty value yields an empty node, an offer yields a card
 * built from its caller. The buttons only call the store and leave the card alone, which goes when
 * `incoming` is emptied. Their callbacks keep a reference to the store, so it must outlive the
 * view.
 */
#include "voice/IncomingCallCard.h"

#include "base/Utf8.h"
#include "dom/Builder.h"
#include "look/ModalDialog.h"
#include "voice/VoiceIcons.h"

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// Decodes the UTF-8 text up to its last code point and returns the UTF-16 unit that ends it: above
// U+FFFF the low surrogate, otherwise the code point itself. U+1F600 gives 0xDC00 + 0x200 =
// 0xDE00; empty text gives 0.
unsigned lastUtf16Unit(const std::string& text)
{
    char32_t last = 0;
    for (std::size_t i = 0; i < text.size();)
        last = nextCodePoint(text, i);
    return last > 0xFFFF ? 0xDC00 + ((last - 0x10000) & 0x3FF) : static_cast<unsigned>(last);
}

// The whole first character: half of a surrogate pair would draw as a replacement mark.
std::string initialOf(const std::string& name)
{
    if (name.empty())
        return {};
    // `nextCodePoint` moves `end` past the first character: the two-byte "Ж" of "Жанна" leaves it
    // at 2.
    std::size_t end = 0;
    nextCodePoint(name, end);
    return name.substr(0, end);
}

// A missing picture address and an empty one both fall back to the initial.
Node picture(const PublicUser& caller)
{
    El ring = el("div").cls("call-card-picture-ring");
    if (caller.avatarUrl && !caller.avatarUrl->empty()) {
        ring.child(el("img").cls("call-card-picture").attr("src", *caller.avatarUrl).attr("alt", "").attr("draggable", "false"));
    } else {
        ring.child(el("div").cls("call-card-initial").style("background", callerColor(caller.id)).text(initialOf(caller.displayName)));
    }
    return ring;
}

Node roundButton(const char* modifier, const char* label, Node icon, std::function<void()> action)
{
    return el("button")
        .cls(std::string("call-card-button ") + modifier)
        .attr("type", "button")
        .attr("title", label)
        .child(el("span").cls("call-card-circle").child(icon))
        .child(el("span").cls("call-card-label").text(label))
        .onClick(std::move(action));
}

Node waitingDots()
{
    El dots = el("div").cls("call-card-dots");
    for (int n = 0; n < 5; ++n)
        dots.child(el("span").cls("call-card-dot pulse").style("animation-delay", std::to_string(n * 160) + "ms"));
    return dots;
}

Node card(CallStore& calls, const CallOffer& offer)
{
    return el("div")
        .cls("call-overlay")
        .child(modalDialog("Входящий звонок", DialogKind::Alert)
                   .cls("call-card")
                   .child(el("div").cls("call-card-title").text("Входящий звонок"))
                   .child(picture(offer.from))
                   .child(el("div").cls("call-card-name").text(offer.from.displayName))
                   .child(el("div").cls("call-card-app").text("Tovik Audio"))
                   .child(el("div")
                              .cls("call-card-actions")
                              .child(roundButton("is-decline", "Отклонить", phoneOffIcon(26), [&calls] { calls.decline(); }))
                              .child(waitingDots())
                              .child(roundButton("is-accept", "Принять", handsetIcon(26), [&calls] { calls.accept(); }))));
}

}

const char* callerColor(const std::string& userId)
{
    // An id ending in "a" (97) gives 97 % 6 = 1, emerald; an empty id gives 0, indigo. The divisor
    // must not exceed the length of `callerColors`.
    return callerColors[lastUtf16Unit(userId) % 6];
}

Node incomingCallCard(CallStore& calls)
{
    return el("div").cls("call-card-layer").choose([&calls] { return calls.incoming.get(); },
        [&calls](const std::optional<CallOffer>& offer) -> Node {
            if (!offer)
                return {};
            return card(calls, *offer);
        });
}

}
