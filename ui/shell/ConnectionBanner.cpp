#include "shell/ConnectionBanner.h"

#include "dom/Builder.h"

#include <memory>
#include <string>

namespace tovik {

using dom::el;
using dom::Node;
using State = RealtimeLink::State;

namespace {

bool down(const std::optional<State>& state)
{
    return state && *state != State::Connected;
}

std::string noticeText(State state)
{
    switch (state) {
    case State::Connecting:
        return "Подключаемся к серверу…";
    case State::Closed:
        // The link stopped trying while the user is still signed in (a sign-out takes the
        // notice down): promising a reconnection would be false.
        return "Нет связи с сервером";
    default:
        return "Нет связи с сервером. Переподключаемся…";
    }
}

}

Node connectionBanner(const Field<std::optional<State>>& linkState)
{
    return el("div")
        .cls("connection-banner-layer")
        .choose([&linkState] { return down(linkState.get()); },
            [&linkState](bool isDown) -> Node {
                if (!isDown)
                    return {};
                // Built afresh each time the link goes down, so the wait starts over; going with
                // this build when the link is back, it never fires then.
                auto overdue = std::make_shared<Field<bool>>(false);
                dom::after(connectionNoticeDelayMs, [overdue] { overdue->set(true); });
                return el("div")
                    .cls("connection-banner-wait")
                    .show([overdue] { return overdue->get(); },
                        [&linkState] {
                            return el("div")
                                .cls("connection-banner")
                                .attr("role", "status")
                                .child(el("span").cls("connection-banner-dot pulse").attr("aria-hidden", "true"))
                                .child(el("span").bindText([&linkState] {
                                    return noticeText(linkState.get().value_or(State::Reconnecting));
                                }))
                                .node();
                        })
                    .node();
            })
        .node();
}

}
