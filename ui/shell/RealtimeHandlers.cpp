#include "shell/RealtimeHandlers.h"

#include "api/ApiClient.h"
#include "chat/ChannelStore.h"
#include "chat/Outbox.h"
#include "platform/Platform.h"
#include "realtime/Events.h"
#include "realtime/LinkSlot.h"
#include "shell/LinkHealth.h"
#include "shell/RealtimeIntake.h"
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

// A user's new public record in the lists and the open conversation's authors. (The signed-in
// user's own record, edited on another computer, is the shell's: see RootShell.)
void applyUserRecord(const PublicUser& record)
{
    batch([&] {
        socialStore().applyUser(record);
        channelStore().applyAuthor(record);
    });
}

void applyPresence(const nlohmann::json& payload)
{
    auto userId = textMember(payload, "userId");
    auto status = textMember(payload, "status");
    if (userId && status)
        realtimeIntake().presence(std::move(*userId), std::move(*status));
}

}

std::vector<RealtimeHandler> realtimeHandlers()
{
    return {
        { "connect", [](const nlohmann::json&) {
             // Back from an outage (or a first connection): the open channel's live feed again.
             RealtimeLink* link = currentRealtimeLink();
             if (link && channelStore().channelId.peek())
                 link->emit(events::channelJoin, ChannelRef { *channelStore().channelId.peek() });
         } },
        // What waits in the outbox goes, oldest first (the service stores a repeat once).
        { "connect", [](const nlohmann::json&) { outbox().flush(); } },
        // Messages, presence and typing reach the stores through the intake: at most one change a
        // frame however many come.
        { events::messageNew, decoded<Message>([](const Message& m) { realtimeIntake().incoming(m); }) },
        { events::messageUpdated, decoded<Message>([](const Message& m) { realtimeIntake().updated(m); }) },
        { events::messageDeleted, decoded<MessageDeleted>([](const MessageDeleted& d) { realtimeIntake().deleted(d.id); }) },
        { events::presenceUpdate, applyPresence },
        { events::typingUpdate, decoded<TypingUpdate>([](const TypingUpdate& t) { realtimeIntake().typing(t.userId, t.typing); }) },
        { events::callIncoming, decoded<IncomingCall>([](const IncomingCall& call) { callStore().ring(call.channelId, call.from); }) },
        { events::callCancelled, decoded<ChannelRef>([](const ChannelRef& ref) { callStore().cancel(ref.channelId); }) },
        { events::callDeclined, decoded<CallDeclined>([](const CallDeclined& declined) {
             callStore().setDeclined(declined.by);
             voiceSession().leave();
             // Not cancelled by a later decline: the first clearing also removes a newer notice.
             platform().timers.setTimeout(declineNoticeMs, [] { callStore().setDeclined(std::nullopt); });
         }) },
        { events::voiceSnapshot, decoded<OccupancyMap>([](const OccupancyMap& map) { voiceSession().setSnapshot(map); }) },
        { events::voiceParticipants, decoded<VoiceParticipants>([](const VoiceParticipants& update) {
             voiceSession().setOccupants(update.channelId, update.participants);
         }) },
        // The service frees a seat when its socket drops: after a reconnection, sit down again.
        { "connect", [](const nlohmann::json&) { voiceSession().announceAfterReconnect(); } },
        { events::friendRequestNew, reloadSocial },
        { events::friendAccepted, reloadSocial },
        { events::friendRemoved, reloadSocial },
        { events::spaceUpdated, reloadSocial },
        { events::userUpdated, decoded<PublicUser>(applyUserRecord) },
        // What was missed while away: the open channel's messages and the lists, before the link
        // counts as healthy again.
        { "connect", [](const nlohmann::json&) { catchUpAfterConnect(); } },
    };
}

}
