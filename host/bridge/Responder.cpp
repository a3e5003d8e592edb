/*
 * Copies of a responder share one state, so settling through one settles them all.
 */
#include "bridge/Responder.h"

namespace tovik::bridge {

Responder::Responder(Settle settle) : state_(std::make_shared<State>(State{std::move(settle)})) {}

void Responder::resolve(std::string resultJson) const
{
    if (state_->done)
        return;
    // Set before the callback, so a nested attempt from inside settle is ignored.
    state_->done = true;
    state_->settle(true, std::move(resultJson));
}

void Responder::reject(std::string reason) const
{
    if (state_->done)
        return;
    state_->done = true;
    state_->settle(false, std::move(reason));
}

bool Responder::settled() const
{
    return state_->done;
}

}
