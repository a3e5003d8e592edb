#include "shell/RealtimeHandlers.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"
#include "realtime/Events.h"
#include "social/SocialStore.h"
#include "voice/CallStore.h"
#include "voice/DeclineNotice.h"
#include "voice/VoiceSession.h"

namespace tovik {

namespace {

// Fetches friends, requests and spaces afresh; a failed reload leaves the lists as they were.
void reloadSocial(const nlohmann::json&)
{
    socialStore().load();
}

// Payloads are not validated: a member that is missing or not text reads as absent.
std::optional<std::string> textMember(const nlohmann::json& payload, const char* name)
{
    if (!payload.is_object())
        return std::nullopt;
    auto member = payload.find(name);
    if (member == payload.end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

void applyPresence(const nlohmann::json& payload)
{
    auto userId = textMember(payload, "userId");
    auto status = textMember(payload, "status");
    if (userId && status)
        socialStore().setPresence(*userId, *status);
}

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
        { events::presenceUpdate, applyPresence },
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
        { events::friendRequestNew, reloadSocial },
        { events::friendAccepted, reloadSocial },
        { events::friendRemoved, reloadSocial },
        { events::spaceUpdated, reloadSocial },
        { "connect", reloadSocial },
    };
}

}
