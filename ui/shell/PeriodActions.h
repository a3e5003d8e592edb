#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tovik {

// What runs first in each signed-in period: the social store's load (its failure is ignored) and
// the watch that keeps friends' presence honest while the link is away.
std::vector<std::function<void()>> periodStartActions();
// The signed-in user's own stores kept in the page's storage, the outbox and the drafts: read at
// the start of each of the user's periods (before the link opens), erased when the user signs out.
void beginUserStores(const std::string& userId);
void eraseUserStores(const std::string& userId);
// What runs when a signed-in period ends: every store holding the user's data (and the live events
// still on their way into them) empties itself, the voice room and the ring end, and the desktop's
// tray shows nothing of the user any more.
std::vector<std::function<void()>> periodEndActions();

}
