#include "shell/SignedInPeriod.h"

#include "api/ApiClient.h"
#include "base/Reactive.h"
#include "realtime/LinkSlot.h"

#include <memory>

namespace tovik {

namespace {

void beginPeriod(std::shared_ptr<const SignedInWiring> shared)
{
    const SignedInWiring& wiring = *shared;
    for (const auto& action : wiring.atStart)
        action();

    RealtimeLink& link = openRealtimeLink(getAccessToken());
    std::vector<RealtimeLink::HandlerId> registered;
    for (const RealtimeHandler& handler : wiring.handlers) {
        if (handler.event == "connect") {
            auto handle = handler.handle;
            registered.push_back(link.onConnect([handle] { handle(nullptr); }));
        } else {
            registered.push_back(link.on(handler.event, handler.handle));
        }
    }

    onCleanup([shared, linkAddress = &link, registered = std::move(registered)] {
        for (const auto& action : shared->atEnd)
            action();
        // A sign-out or a lost session has usually closed the link already; the slot then no
        // longer holds it and there is nothing left to take down. Only this period opens links.
        RealtimeLink* current = currentRealtimeLink();
        if (current != linkAddress)
            return;
        for (RealtimeLink::HandlerId id : registered)
            current->off(id);
        closeRealtimeLink();
    });
}

}

void watchSignedInPeriods(SessionStore& session, SignedInWiring wiring)
{
    auto shared = std::make_shared<const SignedInWiring>(std::move(wiring));
    effect([&session, shared] {
        if (session.status.get() != SessionStatus::Authenticated)
            return;
        untrack([&] { beginPeriod(shared); });
    });
}

}
