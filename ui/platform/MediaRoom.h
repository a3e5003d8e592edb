#pragma once

#include "base/Future.h"
#include "base/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// One voice room on the media server (LiveKit), as the voice session uses it. A room object is
// made per join; the client library keeps its defaults: every published track is subscribed
// automatically, the microphone is captured with echo cancellation, noise suppression, automatic
// gain control and voice isolation, a lost connection is retried by the library itself, and
// muting a published microphone keeps the capture open.

enum class MediaConnectionState { Connecting, Connected, Reconnecting, SignalReconnecting, Disconnected };

// A failure reported by the client library; a connection failure has code 1.
struct MediaError {
    std::optional<int> code;
    std::string message;
};

using MediaResult = Result<Done, MediaError>;

struct LocalMediaParticipant {
    std::string identity;
    std::string name;
    bool speaking { false };
    // A microphone stream is published and not muted.
    bool microphoneEnabled { false };
};

struct RemoteMicrophone {
    bool subscribed { false };
    bool muted { false };
};

struct RemoteMediaParticipant {
    std::string identity;
    std::string name;
    bool speaking { false };
    // The publication of the participant's microphone stream; none when nothing is published.
    std::optional<RemoteMicrophone> microphone;
};

// A subscribed track, named by its id in the room.
struct MediaTrack {
    std::string sid;
    bool audio { false };

    bool operator==(const MediaTrack&) const = default;
};

// A hidden playback element that a subscribed track plays through.
using AudioSinkId = std::int64_t;

struct MediaRoomEvent {
    enum class Kind {
        ParticipantConnected,
        ParticipantDisconnected,
        TrackMuted,
        TrackUnmuted,
        ActiveSpeakersChanged,
        TrackSubscribed,   // `track` set
        TrackUnsubscribed, // `track` set
        ConnectionStateChanged, // `state` set; fires only on a change
        Disconnected,      // the room ended for any reason, the program's own disconnect included
    };
    Kind kind;
    MediaTrack track {};
    MediaConnectionState state { MediaConnectionState::Disconnected };
};

class MediaRoom {
public:
    virtual ~MediaRoom() = default;

    // Events are delivered on the event loop, one at a time, to the last listener set.
    virtual void setListener(std::function<void(const MediaRoomEvent&)> listener) = 0;
    // Completes once the room is connected (its state change to "connected" comes first).
    virtual Future<MediaResult> connect(const std::string& url, const std::string& token) = 0;
    // Leaves the room and stops the local capture; `Disconnected` fires before this completes.
    virtual Future<MediaResult> disconnect() = 0;

    virtual LocalMediaParticipant localParticipant() const = 0;
    // In the order the room learned of them.
    virtual std::vector<RemoteMediaParticipant> remoteParticipants() const = 0;
    // On: unmutes the published microphone, or captures and publishes it; fails when capture is
    // refused or there is no device. Off: mutes the published stream (nothing when none is).
    virtual Future<MediaResult> setMicrophoneEnabled(bool enabled) = 0;

    // Plays a subscribed track through a new hidden sink, at once.
    virtual AudioSinkId attach(const MediaTrack& track) = 0;
    // Stops the track playing; hands back every sink it was attached to.
    virtual std::vector<AudioSinkId> detach(const MediaTrack& track) = 0;
    virtual void setSinkMuted(AudioSinkId sink, bool muted) = 0;
    virtual void removeSink(AudioSinkId sink) = 0;
};

struct MediaRoomOptions {
    // Both concern video only; audio rooms behave the same either way.
    bool adaptiveStream { true };
    bool dynacast { true };
};

class MediaRooms {
public:
    virtual ~MediaRooms() = default;
    virtual std::shared_ptr<MediaRoom> create(const MediaRoomOptions& options) = 0;
};

}
