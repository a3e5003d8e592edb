#include "shell/PeriodActions.h"

#include "attachments/AttachmentAccess.h"
#include "attachments/AttachmentViews.h"
#include "attachments/UploadTray.h"
#include "chat/ChannelStore.h"
#include "chat/Drafts.h"
#include "search/MessageSearch.h"
#include "chat/Outbox.h"
#include "desktop/DesktopHost.h"
#include "shell/LinkHealth.h"
#include "notifications/DesktopNotifier.h"
#include "shell/RealtimeIntake.h"
#include "social/SocialStore.h"
#include "unread/UnreadStore.h"
#include "voice/CallStore.h"
#include "voice/VoiceSession.h"

namespace tovik {

std::vector<std::function<void()>> periodStartActions()
{
    return {
        [] { socialStore().load(); },
        // Healthy only once caught up; friends' dots say "unknown" while the link is away.
        [] { watchLinkHealth(); },
    };
}

void beginUserStores(const std::string& userId)
{
    outbox().begin(userId);
    drafts().begin(userId);
}

void eraseUserStores(const std::string& userId)
{
    outbox().erase(userId);
    drafts().erase(userId);
}

std::vector<std::function<void()>> periodEndActions()
{
    return {
        // What the link brought and the screen has not yet taken in belongs to this user too.
        [] { realtimeIntake().clear(); },
        [] { endCatchUp(); },
        // Kept in storage for the user's next period (a sign-out erased them already).
        [] { outbox().end(); },
        [] { drafts().end(); },
        [] { socialStore().clear(); },
        [] { channelStore().clear(); },
        // Files waiting to go, the picture on show and the token that opens attachments.
        [] { uploadTray().clear(); },
        [] { pictureViewing().close(); },
        [] { attachmentAccess().end(); },
        [] { unreadStore().clear(); },
        // What this user searched for, and found, is not shown to the next.
        [] { searchEverywhere().clear(); },
        [] { searchInConversation().clear(); },
        // No notification of this user stays up for the next person.
        [] { desktopNotifier().clear(); },
        // Nothing stays live or audible for the next person: the room is left (the microphone
        // goes off), the ring stops, a shown offer or decline notice goes.
        [] { voiceSession().endPeriod(); },
        [] { callStore().endPeriod(); },
        // The tray's count and "Не беспокоить" were this user's.
        [] { clearTray(); },
    };
}

}
