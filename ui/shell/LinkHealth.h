#pragma once

#include "base/Future.h"
#include "base/Result.h"

#include <cstdint>
#include <optional>

namespace tovik {

// How the link to the service stands, as the connection strip and the presence dots show it.
enum class LinkHealth {
    Connecting,   // the period's first connection is not up yet
    Reconnecting, // the link was lost and is trying again
    CatchingUp,   // connected again, and what it missed while away is being fetched
    Closed,       // the link stopped trying (a refused CONNECT) while the user is still signed in
    Healthy,      // connected, and nothing missed is still on its way
};

// A failed catch-up read of the open channel is tried again this many times, each wait longer by
// catchUpRetryMs, while the link holds.
inline constexpr int catchUpRetries = 3;
inline constexpr std::int64_t catchUpRetryMs = 1000;

// The link's health: none while no link is held (nobody signed in). Healthy only once the link is
// connected and the catch-up that its last CONNECT started is done. Reading it follows both.
std::optional<LinkHealth> linkHealth();

// What every accepted CONNECT starts (the last "connect" handler): the open channel's missed
// messages (ChannelStore::catchUp) and the friends, requests and spaces lists afresh, at once. The
// health says CatchingUp until both are in; a newer CONNECT's catch-up takes over from an older one.
Future<Done> catchUpAfterConnect();

// The signed-in period ended: a catch-up still on its way counts no more.
void endCatchUp();

// For as long as the current scope lives (a signed-in period): a connection counts as catching up
// from the moment it is up until its catch-up is done, and the social store's presence stays
// honest: when the link goes away what was reported is forgotten (friends' dots show as unknown),
// and it counts again once the link is healthy (the service reports who is online to every new
// connection).
void watchLinkHealth();

}
