#pragma once

#include "shell/RealtimeHandlers.h"
#include "session/SessionStore.h"

#include <functional>
#include <vector>

namespace tovik {

// What each signed-in period sets up, and takes down when it ends.
struct SignedInWiring {
    // Run first each time the session becomes authenticated (the social store's load).
    std::vector<std::function<void()>> atStart;
    // Registered, in this order, on the realtime link opened for the period.
    std::vector<RealtimeHandler> handlers;
    // Run when the period ends, before its link is taken down: each store that holds the user's
    // data empties itself here, so the next person at the computer starts clean.
    std::vector<std::function<void()>> atEnd;
};

// Follows the session's status: each time it becomes "authenticated", runs the start actions,
// opens the realtime link with the access token held at that moment and registers the handlers on
// it; when the status leaves "authenticated", or the watcher goes away, runs the end actions,
// removes every handler from that link and closes it. Call inside a scope (a view or the shell's own): it ends with it.
void watchSignedInPeriods(SessionStore& session, SignedInWiring wiring);

}
