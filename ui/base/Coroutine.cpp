/*
 * Continues a suspended coroutine on the caller's stack, returning once it suspends again or
 * finishes.
 */
#include "Coroutine.h"

namespace tovik::coro {

void resume(coroutine_handle<> handle)
{
    handle.resume();
}

}
