#include "shell/PeriodActions.h"

#include "chat/ChannelStore.h"
#include "desktop/DesktopHost.h"
#include "shell/RealtimeIntake.h"
#include "social/SocialStore.h"
#include "voice/CallStore.h"
#include "voice/VoiceSession.h"

namespace tovik {

std::vector<std::function<void()>> periodStartActions()
{
    return {
        [] { socialStore().load(); },
    };
}

std::vector<std::function<void()>> periodEndActions()
{
    return {
        // What the link brought and the screen has not yet taken in belongs to this user too.
        [] { realtimeIntake().clear(); },
        [] { socialStore().clear(); },
        [] { channelStore().clear(); },
        // Nothing stays live or audible for the next person: the room is left (the microphone
        // goes off), the ring stops, a shown offer or decline notice goes.
        [] { voiceSession().endPeriod(); },
        [] { callStore().endPeriod(); },
        // The tray's count and "Не беспокоить" were this user's.
        [] { clearTray(); },
    };
}

}
