#include "shell/LinkHealth.h"

#include "base/Reactive.h"
#include "chat/ChannelStore.h"
#include "platform/Platform.h"
#include "realtime/LinkSlot.h"
#include "social/SocialStore.h"

#include <memory>

namespace tovik {

namespace {

struct CatchUpState {
    // Whether the catch-up of the link's current connection is done: lowered whenever the link is
    // not connected (watchLinkHealth), so a connection counts as catching up from its first moment.
    Field<bool> caughtUp { false };
    // Bumped by each catch-up and by the period's end: only the latest one raises the flag.
    std::uint64_t generation { 0 };
};

CatchUpState& catchUpState()
{
    static CatchUpState state;
    return state;
}

bool linkConnected()
{
    RealtimeLink* link = currentRealtimeLink();
    return link && link->connected();
}

Future<Done> pause(std::int64_t ms)
{
    Promise<Done> promise;
    platform().timers.setTimeout(ms, [promise] { promise.resolve(Done {}); });
    return promise.future();
}

}

std::optional<LinkHealth> linkHealth()
{
    const std::optional<RealtimeLink::State>& state = realtimeLinkState().get();
    if (!state)
        return std::nullopt;
    switch (*state) {
    case RealtimeLink::State::Connecting:
        return LinkHealth::Connecting;
    case RealtimeLink::State::Reconnecting:
        return LinkHealth::Reconnecting;
    case RealtimeLink::State::Closed:
        return LinkHealth::Closed;
    case RealtimeLink::State::Connected:
        break;
    }
    return catchUpState().caughtUp.get() ? LinkHealth::Healthy : LinkHealth::CatchingUp;
}

Future<Done> catchUpAfterConnect()
{
    CatchUpState& state = catchUpState();
    const std::uint64_t generation = ++state.generation;
    state.caughtUp.set(false);
    Future<ApiResult<Done>> lists = socialStore().load();
    bool caught = co_await channelStore().catchUp();
    for (int attempt = 1; !caught && attempt <= catchUpRetries; ++attempt) {
        co_await pause(catchUpRetryMs * attempt);
        // A newer connection has a catch-up of its own; a lost one will.
        if (generation != state.generation || !linkConnected())
            co_return Done {};
        caught = co_await channelStore().catchUp();
    }
    // A failed reload leaves the lists as they were; the link is healthy all the same.
    co_await lists;
    if (generation == state.generation && linkConnected())
        state.caughtUp.set(true);
    co_return Done {};
}

void endCatchUp()
{
    CatchUpState& state = catchUpState();
    ++state.generation;
    state.caughtUp.set(false);
}

void watchLinkHealth()
{
    // A connection lost is no longer caught up; the next one catches up afresh.
    effect([] {
        const std::optional<RealtimeLink::State>& state = realtimeLinkState().get();
        if (state != RealtimeLink::State::Connected)
            untrack([] { catchUpState().caughtUp.set(false); });
    });
    auto wasHealthy = std::make_shared<bool>(false);
    effect([wasHealthy] {
        std::optional<LinkHealth> health = linkHealth();
        bool healthy = health == LinkHealth::Healthy;
        untrack([&] {
            SocialStore& social = socialStore();
            if (healthy)
                social.presenceKnown.set(true);
            else if (*wasHealthy || social.presenceKnown.peek())
                social.forgetPresence();
        });
        *wasHealthy = healthy;
    });
}

}
