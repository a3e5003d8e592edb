#pragma once

#include "base/Future.h"
#include "base/Reactive.h"
#include "platform/MediaRoom.h"
#include "realtime/Events.h"

#include <cstdint>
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

// Where a join was asked for: the conversation header's call button wants to say itself why the
// join it started failed; every other place leaves that to the voice panel.
enum class VoiceJoinOrigin { Elsewhere, CallButton };

// The join being made, or the last one made: which room, and where it was asked for.
struct VoiceJoinRequest {
    std::string channelId;
    VoiceJoinOrigin origin { VoiceJoinOrigin::Elsewhere };

    bool operator==(const VoiceJoinRequest&) const = default;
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
    // Set when a join starts and kept when it fails (`channelId` is null then), so that the place
    // that asked can tell its own failure; cleared by `leave`, `dismissError` and `endPeriod`.
    Field<std::optional<VoiceJoinRequest>> joinRequest;

    // Joins the voice channel, leaving the current room first. Joins run strictly one after
    // another; this completes when it and every join requested before it have finished.
    Future<Done> join(std::string channelId, std::string caption, VoiceJoinOrigin origin = VoiceJoinOrigin::Elsewhere);
    // Leaves the current room, if any, and returns to "idle". It also calls off every join asked
    // for before it: one still waiting for its turn never runs, and one under way stops where it
    // is, records no error, and disconnects its room even when that room connects afterwards.
    Future<Done> leave();
    // After a failed join: the error is put away and the session is "idle" again.
    void dismissError();
    // Both switches always change and store the preference; the microphone itself is switched
    // only in a room that has finished connecting (a join in progress applies the preference
    // once its room is up).
    Future<Done> toggleMute();
    Future<Done> toggleDeafen();
    void setOccupants(const std::string& channelId, std::vector<std::string> userIds);
    void setSnapshot(OccupancyMap occupancy);

    // After the realtime link reconnected: the service dropped the user's seat with the old
    // socket, so the room the user still sits in is announced again.
    void announceAfterReconnect();
    // End of a signed-in period: leave the room (the microphone goes off; a join under way is
    // called off), forget who sat where and why the last join failed. The switches stay: they
    // belong to the computer, not to the user.
    void endPeriod();

private:
    Future<Done> runJoin(Future<Done> previous, VoiceJoinRequest request, std::string caption, std::uint64_t asked, Promise<Done> done);
    Future<Done> joinSteps(VoiceJoinRequest request, std::string caption, std::uint64_t asked);
    // The room itself, without calling off joins: the first step of every join.
    Future<Done> leaveRoom();
    // A leave came after the join that was asked for when `asked` leaves had been made.
    bool calledOff(std::uint64_t asked) const { return m_leaves != asked; }
    void abandonRoom(const std::shared_ptr<MediaRoom>& room, bool connected);
    void failJoin(const std::shared_ptr<MediaRoom>& room, VoiceErrorCode code);
    void onRoomEvent(const std::shared_ptr<MediaRoom>& room, const MediaRoomEvent& event);
    void rebuildParticipants();
    void silenceSinks(bool silent);
    void storePreferences(bool mutedValue, bool deafenedValue);
    void dropRoom();

    std::shared_ptr<MediaRoom> m_room;
    // The current room has connected and its join has switched the microphone: from here on the
    // switches reach the microphone and the participant list follows the room.
    bool m_roomReady { false };
    std::uint64_t m_leaves { 0 }; // leaves made so far; a join remembers the count it was asked at
    std::vector<AudioSinkId> m_sinks; // playback sinks of the current room's remote audio
    Future<Done> m_chain = Future<Done>::ready(Done {});
    bool m_mutedBeforeDeafen { false };
};

// The process's voice session, created on first use.
VoiceSession& voiceSession();

}
