#pragma once

#include "platform/AudioOutput.h"
#include "platform/MediaRoom.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// A scripted media room. Connecting succeeds at once by default (the state change to "connected"
// first, as the client library does); with `holdConnect` it waits until the test settles it.
// The test edits the participants and raises room events itself.
class FakeMediaRoom final : public MediaRoom {
public:
    struct Sink {
        std::string trackSid;
        bool muted { false };
        bool removed { false };
    };

    explicit FakeMediaRoom(MediaRoomOptions options) : options(options) { }

    void setListener(std::function<void(const MediaRoomEvent&)> listener) override { m_listener = std::move(listener); }
    Future<MediaResult> connect(const std::string& url, const std::string& token) override;
    Future<MediaResult> disconnect() override;
    LocalMediaParticipant localParticipant() const override { return local; }
    std::vector<RemoteMediaParticipant> remoteParticipants() const override { return remotes; }
    Future<MediaResult> setMicrophoneEnabled(bool enabled) override;
    AudioSinkId attach(const MediaTrack& track) override;
    std::vector<AudioSinkId> detach(const MediaTrack& track) override;
    void setSinkMuted(AudioSinkId sink, bool muted) override { sinks.at(sink).muted = muted; }
    void removeSink(AudioSinkId sink) override { sinks.at(sink).removed = true; }

    // Raises a room event (listener first, as the library would).
    void raise(MediaRoomEvent event);
    void raise(MediaRoomEvent::Kind kind) { raise(MediaRoomEvent { kind }); }
    void changeState(MediaConnectionState state);
    // Settles a held connect: success, or a failure with the library's code.
    void finishConnect(std::optional<MediaError> failure = std::nullopt);
    // Sinks not removed, with their muting.
    std::vector<Sink> liveSinks() const;

    MediaRoomOptions options;
    LocalMediaParticipant local { "me", "Я", false, false };
    std::vector<RemoteMediaParticipant> remotes;
    // Script: connect waits for finishConnect / fails at once with this error.
    bool holdConnect { false };
    std::optional<MediaError> connectFailure;
    // Script: switching the microphone on is refused; disconnect reports a failure.
    bool microphoneRefused { false };
    bool disconnectFails { false };
    // Script: a disconnect fails a connect in progress before it completes itself (true), or
    // leaves that connect for the test to settle later with finishConnect, either way (false):
    // the client library reports the abandoned attempt only after the disconnect has finished,
    // and may even have got through.
    bool disconnectSettlesConnect { true };

    std::string url;
    std::string token;
    bool connected { false };
    int disconnectCalls { 0 };
    std::vector<bool> microphoneCalls; // the argument of each setMicrophoneEnabled
    std::map<AudioSinkId, Sink> sinks;

private:
    std::function<void(const MediaRoomEvent&)> m_listener;
    std::optional<Promise<MediaResult>> m_pendingConnect;
    AudioSinkId m_nextSink { 1 };
};

class FakeMediaRooms final : public MediaRooms {
public:
    std::shared_ptr<MediaRoom> create(const MediaRoomOptions& options) override;

    // Applied to each room as it is made, before the caller sees it.
    std::function<void(FakeMediaRoom&)> script;
    std::vector<std::shared_ptr<FakeMediaRoom>> rooms; // every room made, oldest first
    std::shared_ptr<FakeMediaRoom> last() const { return rooms.empty() ? nullptr : rooms.back(); }
};

// Records what the ring tone scheduled, on a clock the test moves.
class FakeAudioOutput final : public AudioOutput {
public:
    bool open() override;
    bool isOpen() const override { return opened; }
    void resume() override { ++resumeCalls; }
    double currentTime() const override { return clock; }
    void schedule(const ScheduledTone& tone) override { scheduled.push_back(tone); }

    bool available { true }; // false: no context can be made
    bool opened { false };
    int openCalls { 0 };
    int contextsMade { 0 };
    int resumeCalls { 0 };
    double clock { 0 };
    std::vector<ScheduledTone> scheduled;
};

}
