#include "shell/RealtimeHandlers.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"
#include "realtime/Events.h"
#include "voice/CallStore.h"
#include "voice/DeclineNotice.h"
#include "voice/VoiceSession.h"

namespace tovik {

namespace {

// Runs `apply` with the payload read as T; a payload of another shape changes nothing.
template<class T, class Apply>
RealtimeHandler::Handle handle(Apply apply)
{
    return [apply](const nlohmann::json& payload) {
        ApiResult<T> value = decode<T>(payload);
        if (value.ok())
            apply(value.value());
    };
}

}

std::vector<RealtimeHandler> realtimeHandlers()
{
    return {
        { events::callIncoming, handle<IncomingCall>([](const IncomingCall& call) { callStore().ring(call.channelId, call.from); }) },
        { events::callCancelled, handle<ChannelRef>([](const ChannelRef& ref) { callStore().cancel(ref.channelId); }) },
        { events::callDeclined, handle<CallDeclined>([](const CallDeclined& declined) {
             callStore().setDeclined(declined.by);
             voiceSession().leave();
             // Not cancelled by a later decline: the first clearing also removes a newer notice.
             platform().timers.setTimeout(declineNoticeMs, [] { callStore().setDeclined(std::nullopt); });
         }) },
        { events::voiceSnapshot, handle<OccupancyMap>([](const OccupancyMap& map) { voiceSession().setSnapshot(map); }) },
        { events::voiceParticipants, handle<VoiceParticipants>([](const VoiceParticipants& update) {
             voiceSession().setOccupants(update.channelId, update.participants);
         }) },
        // The service frees a seat when its socket drops: after a reconnection, sit down again.
        { "connect", [](const nlohmann::json&) { voiceSession().announceAfterReconnect(); } },
    };
}

}
