/*
 * Builds the row above a conversation: the title on one side, the search, call and other buttons
 * on the other. The title is chosen by the peer that the inputs report and shows either a person
 * with badge and presence, or "#" with the channel name. Texts and states that can change are
 * passed as lambdas, which read the inputs and the store again when those change. These lambdas
 * hold copies of the input callbacks but a reference to the store, so the store must outlive the
 * nodes. An input callback left empty has a fallback here.
 */
#include "chat/ConversationHeader.h"

#include "chat/ChatIcons.h"
#include "dom/Builder.h"
#include "look/AvatarBadge.h"
#include "look/CutName.h"
#include "look/IconButton.h"
#include "look/LookIcons.h"
#include "look/PresenceLabel.h"

#include <tuple>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

El headerButton(const std::string& title, Node icon)
{
    return iconButton(title, icon).cls("header-button");
}

// The name and id are copied in when the title is built, so a changed display name reaches the
// screen through the rebuild that conversationHeader makes for a new peer value.
Node peerTitle(ChannelStore& channels, const ConversationInputs& inputs, const PublicUser& peer)
{
    // The lambda owns its callback and id, because it runs again after the references given to
    // this function may have gone. Without a callback the user counts as "OFFLINE".
    auto presence = [presenceOf = inputs.presenceOf, id = peer.id] { return presenceOf ? presenceOf(id) : std::string("OFFLINE"); };
    El badge = el("div").cls("header-badge");
    badge.choose(presence, [peer](const std::string& status) {
        return avatarBadge({ peer.id, peer.displayName, presenceFromText(status) }, 36, true);
    });
    return el("div")
        .cls("header-peer")
        .child(badge)
        .child(el("div")
                   .cls("header-names")
                   .child(cutName("div", "header-name", [name = peer.displayName] { return name; }))
                   .child(el("div").cls("header-subtitle").bindText([&channels, presence, id = peer.id]() -> std::string {
                       // Typing wins over presence: an entry of true for this id gives
                       // "печатает...", while a missing entry or one of false falls through to the
                       // presence label.
                       const auto& typing = channels.typingUsers.get();
                       auto found = typing.find(id);
                       if (found != typing.end() && found->second)
                           return "печатает...";
                       return presenceLabel(presence());
                   })));
}

// Idle leaves the switch and shares the last return, so even a value outside the enum gets a
// title. With no default case, a compiler that warns about unhandled enumerators can point here
// when a phase is added.
const char* callTitle(CallPhase phase)
{
    switch (phase) {
    case CallPhase::Connecting:
        return "Соединение...";
    case CallPhase::InCall:
        return "Вы в звонке";
    case CallPhase::Idle:
        break;
    }
    return "Голосовой звонок";
}

Node callButton(const CallControl& call)
{
    auto phase = [call] { return call.phase ? call.phase() : CallPhase::Idle; };
    // Feeds both the tooltip and the aria-label, so the two change together.
    auto title = [phase]() -> std::optional<std::string> { return std::string(callTitle(phase())); };
    // The fixed title is the same text that callTitle gives for Idle. The button is enabled only
    // while `available` is present and returns true; the phase changes its title and classes, not
    // whether it can be pressed.
    return headerButton("Голосовой звонок", phoneIcon(17))
        .cls("call-button")
        .bindAttr("title", title)
        .bindAttr("aria-label", title)
        .bindClass("is-connecting", [phase] { return phase() == CallPhase::Connecting; })
        .bindClass("is-in-call", [phase] { return phase() == CallPhase::InCall; })
        .bindDisabled([call] { return !call.available || !call.available(); })
        .onClick([call] {
            // `available` and `start` are separate callbacks, so one may be set without the other,
            // and calling an empty std::function throws.
            if (call.start)
                call.start();
        });
}

// Beside the call button: why the join it started failed, until put away.
Node callError(const CallControl& call)
{
    auto text = [call] { return call.error ? call.error().value_or(std::string()) : std::string(); };
    return el("div")
        .cls("call-error")
        .attr("role", "alert")
        .child(el("span").cls("call-error-icon").child(alertCircleIcon(14)))
        // The whole text as the tooltip: the header leaves the line little room.
        .child(el("span").cls("call-error-text").bindText(text).bindAttr("title", [text]() -> std::optional<std::string> { return text(); }))
        .child(el("button")
                   .cls("call-error-dismiss")
                   .attr("type", "button")
                   .attr("title", "Закрыть")
                   .attr("aria-label", "Закрыть")
                   .child(crossIcon(12))
                   .onClick([call] {
                       if (call.dismissError)
                           call.dismissError();
                   }));
}

}

dom::Node conversationHeader(ChannelStore& channels, const ConversationInputs& inputs, std::function<void()> openSearch)
{
    El title = el("div").cls("header-title");
    title.choose([peer = inputs.peer] { return peer ? peer() : std::nullopt; },
        [&channels, inputs](const std::optional<PublicUser>& peer) -> Node {
            if (peer)
                return peerTitle(channels, inputs, *peer);
            // Isolated, so that direction marks in the name cannot carry the "#" to its other end.
            return el("div")
                .cls("header-name")
                .bindAttr("title", [name = inputs.channelName]() -> std::optional<std::string> { return "#" + (name ? name() : std::string()); })
                .child(dom::text("#"))
                .child(el("bdi").bindText([name = inputs.channelName] { return name ? name() : std::string(); }));
        });
    // The error stands just before the call button for as long as `error` holds a value; an empty
    // string still counts as one.
    return el("header")
        .cls("conversation-header")
        .child(title)
        .child(el("div")
                   .cls("header-actions")
                   .child(headerButton("Поиск в беседе (Ctrl+F)", magnifierIcon(17)).cls("search-button").onClick(std::move(openSearch)))
                   .show([call = inputs.call] { return call.error && call.error().has_value(); },
                       [call = inputs.call] { return callError(call); })
                   .child(callButton(inputs.call))
                   .child(headerButton("Видеозвонок — будет позже", videoCameraIcon(17)))
                   .child(headerButton("Демонстрация экрана — Фаза 4", screenShareIcon(17)))
                   .child(headerButton("Ещё", moreIcon(17))));
}

}
