#pragma once

#include "platform/Platform.h"

#include <memory>

namespace tovik {

// Lets go of an object on the next turn of the event loop instead of now: connections are
// dropped from inside their own callbacks, and the code that called back must still find them.
template<class T>
void releaseLater(std::shared_ptr<T> object)
{
    if (object)
        platform().timers.setTimeout(0, [object = std::move(object)] { });
}

}
