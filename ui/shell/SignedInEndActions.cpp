/*
 * Returns callbacks without running them, the voice session's ahead of the call store's.
 */
#include "shell/SignedInEndActions.h"

#include "voice/CallStore.h"
#include "voice/VoiceSession.h"

namespace tovik {

std::vector<std::function<void()>> signedInEndActions()
{
    return {
        [] { voiceSession().endPeriod(); },
        [] { callStore().endPeriod(); },
    };
}

}
