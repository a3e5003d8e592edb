#pragma once

#include "base/Future.h"
#include "base/Reactive.h"
#include "platform/MediaRoom.h"
#include "realtime/Events.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovik {

enum class VoiceStatus { Idle, Connecting, Connected, Reconnecting, Error };

// Why the last join failed: the service's error code, the media client's numeric code, or
// "CONNECT_FAILED" when the failure carried neither.
using VoiceErrorCode = std::variant<std::string, int>;

struct VoiceParticipant {
    std::string identity; // unique within the room
    std::string name;     // the identity when the media server reports no name
    bool speaking { false };
    // The user: the microphone is not enabled. Others: their microphone stream is subscribed
    // and muted (absent or unsubscribed counts as not muted).
    bool muted { false };

    bool operator==(const VoiceParticipant&) const = default;
};

// The local storage key of the two switches, {"muted": bool, "deafened": bool}.
inline constexpr const char* voicePrefsKey = "tovik-voice-prefs";

// The one voice room the user sits in: joining and leaving rooms, who is there and who speaks,
// everybody else's audio, the microphone and sound switches (kept across restarts), and the
// service's record of who sits in which voice channel. Operations never fail towards views: a
// failed join lands in `status` and `error`.
class VoiceSession {
public:
    // Reads the stored switches (absent or unreadable: both off).
    VoiceSession();
    VoiceSession(const VoiceSession&) = delete;
    VoiceSession& operator=(const VoiceSession&) = delete;

    Field<VoiceStatus> status { VoiceStatus::Idle };
    Field<std::optional<std::string>> channelId;
    Field<std::string> channelName;
    Field<std::vector<VoiceParticipant>> participants;
    Field<bool> muted { false };
    Field<bool> deafened { false };
    Field<bool> micBlocked { false };
    Field<std::optional<VoiceErrorCode>> error;
    Field<OccupancyMap> roomOccupants;

    // Joins the voice channel, leaving the current room first. Joins run strictly one after
    // another; this completes when it and every join requested before it have finished.
    Future<Done> join(std::string channelId, std::string caption);
    // Leaves the current room, if any, and returns to "idle".
    Future<Done> leave();
    Future<Done> toggleMute();
    Future<Done> toggleDeafen();
    void setOccupants(const std::string& channelId, std::vector<std::string> userIds);
    void setSnapshot(OccupancyMap occupancy);

    // After the realtime link reconnected: the service dropped the user's seat with the old
    // socket, so the room the user still sits in is announced again.
    void announceAfterReconnect();
    // End of a signed-in period: leave the room (the microphone goes off) and forget who sat
    // where. The switches stay: they belong to the computer, not to the user.
    void endPeriod();

private:
    Future<Done> runJoin(Future<Done> previous, std::string channelId, std::string caption, Promise<Done> done);
    Future<Done> joinSteps(std::string channelId, std::string caption);
    void failJoin(const std::shared_ptr<MediaRoom>& room, VoiceErrorCode code);
    void onRoomEvent(const std::shared_ptr<MediaRoom>& room, const MediaRoomEvent& event);
    void rebuildParticipants();
    void silenceSinks(bool silent);
    void storePreferences(bool mutedValue, bool deafenedValue);
    void dropRoom();

    std::shared_ptr<MediaRoom> m_room;
    std::vector<AudioSinkId> m_sinks; // playback sinks of the current room's remote audio
    Future<Done> m_chain = Future<Done>::ready(Done {});
    bool m_mutedBeforeDeafen { false };
};

// The process's voice session, created on first use.
VoiceSession& voiceSession();

}
