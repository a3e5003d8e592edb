#include "shell/RealtimeHandlers.h"

namespace tovik {

std::vector<RealtimeHandler> realtimeHandlers()
{
    return {};
}

}
