#pragma once

#include <functional>
#include <vector>

namespace tovik {

// What ends with each signed-in period, so that nothing of that user stays shown, running or
// audible for the next person at the computer: the voice room is left (the microphone goes off),
// the ring stops and a shown call offer or decline notice goes.
std::vector<std::function<void()>> signedInEndActions();

}
