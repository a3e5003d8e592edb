#pragma once

#include <functional>
#include <vector>

namespace tovik {

// What runs first in each signed-in period: the social store's load (its failure is ignored).
std::vector<std::function<void()>> periodStartActions();
// What runs when a signed-in period ends: every store holding the user's data (and the live events
// still on their way into them) empties itself, the voice room and the ring end, and the desktop's
// tray shows nothing of the user any more.
std::vector<std::function<void()>> periodEndActions();

}
