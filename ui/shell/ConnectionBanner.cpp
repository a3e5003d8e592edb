#include "shell/ConnectionBanner.h"

#include "base/Reactive.h"
#include "dom/Builder.h"

#include <memory>
#include <string>

namespace tovik {

using dom::el;
using dom::Node;

namespace {

enum class Phase { NoLink, Down, Up };

Phase phaseOf(const std::optional<LinkHealth>& health)
{
    if (!health)
        return Phase::NoLink;
    return *health == LinkHealth::Healthy ? Phase::Up : Phase::Down;
}

std::string downText(LinkHealth health)
{
    switch (health) {
    case LinkHealth::Connecting:
        return "Подключаемся к серверу...";
    case LinkHealth::Closed:
        // The link stopped trying while the user is still signed in (a sign-out takes the strip
        // down): promising a reconnection would be false.
        return "Нет соединения";
    default:
        return "Нет соединения. Переподключаемся...";
    }
}

Node strip(const char* modifier, Node text)
{
    return el("div")
        .cls(std::string("connection-strip ") + modifier)
        .attr("role", "status")
        .child(el("span").cls("connection-strip-dot").attr("aria-hidden", "true"))
        .child(text)
        .node();
}

}

Node connectionBanner(std::function<std::optional<LinkHealth>()> health)
{
    // Whether the strip said the link was down during the current absence: only then does it say
    // that the link is back.
    auto saidDown = std::make_shared<bool>(false);
    return el("div")
        .cls("connection-strip-layer")
        .choose([health] { return phaseOf(health()); },
            [health, saidDown](Phase phase) -> Node {
                if (phase == Phase::NoLink) {
                    *saidDown = false;
                    return {};
                }
                if (phase == Phase::Up) {
                    if (!std::exchange(*saidDown, false))
                        return {};
                    // Built when the link is back; going with this build when it is lost again.
                    auto shown = std::make_shared<Field<bool>>(true);
                    dom::after(connectionRestoredMs, [shown] { shown->set(false); });
                    return el("div")
                        .cls("connection-strip-wait")
                        .show([shown] { return shown->get(); },
                            [] { return strip("is-restored", el("span").text("Соединение восстановлено")); })
                        .node();
                }
                // Built afresh each time the link goes down, so the wait starts over; going with
                // this build when the link is back, it never fires then.
                auto overdue = std::make_shared<Field<bool>>(false);
                dom::after(connectionNoticeDelayMs, [overdue, saidDown] {
                    *saidDown = true;
                    overdue->set(true);
                });
                return el("div")
                    .cls("connection-strip-wait")
                    .show([overdue] { return overdue->get(); },
                        [health] {
                            return strip("is-down", el("span").bindText([health] {
                                return downText(health().value_or(LinkHealth::Reconnecting));
                            }));
                        })
                    .node();
            })
        .node();
}

}
