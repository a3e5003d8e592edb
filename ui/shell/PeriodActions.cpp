#include "shell/PeriodActions.h"

#include "chat/ChannelStore.h"
#include "social/SocialStore.h"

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
        [] { socialStore().clear(); },
        [] { channelStore().clear(); },
    };
}

}
