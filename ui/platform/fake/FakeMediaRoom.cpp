/*
 * Stands in for a media room and an audio output, recording calls and answering from fields the
 * test sets. connect() parks its promise and finishConnect() settles it, at once or when the test
 * asks; disconnect() may settle it too, as a failure. Events go through raise() to the listener
 * synchronously, before the call that caused them returns.
 */
#include "platform/fake/FakeMediaRoom.h"

namespace tovik {

Future<MediaResult> FakeMediaRoom::connect(const std::string& givenUrl, const std::string& givenToken)
{
    url = givenUrl;
    token = givenToken;
    if (connectFailure)
        return Future<MediaResult>::ready(*connectFailure);
    Promise<MediaResult> promise;
    m_pendingConnect = promise;
    if (!holdConnect)
        finishConnect();
    return promise.future();
}

void FakeMediaRoom::finishConnect(std::optional<MediaError> failure)
{
    if (!m_pendingConnect)
        return;
    // The slot is emptied before anything is raised or resolved, so a listener that disconnects
    // from here finds no connect to settle a second time.
    Promise<MediaResult> promise = *m_pendingConnect;
    m_pendingConnect.reset();
    if (failure) {
        promise.resolve(*failure);
        return;
    }
    connected = true;
    changeState(MediaConnectionState::Connected);
    promise.resolve(Done {});
}

Future<MediaResult> FakeMediaRoom::disconnect()
{
    ++disconnectCalls;
    // A failing disconnect is counted but changes nothing else: the room stays connected and no
    // event is raised.
    if (disconnectFails)
        return Future<MediaResult>::ready(MediaError { std::nullopt, "disconnect failed" });
    // A connect in progress is abandoned, as the library does.
    if (m_pendingConnect && disconnectSettlesConnect)
        finishConnect(MediaError { 1, "Client initiated disconnect" });
    bool wasConnected = connected;
    connected = false;
    local.microphoneEnabled = false;
    // A room not connected at this point raises only Disconnected, without a state change.
    if (wasConnected)
        changeState(MediaConnectionState::Disconnected);
    raise(MediaRoomEvent::Kind::Disconnected);
    return Future<MediaResult>::ready(Done {});
}

Future<MediaResult> FakeMediaRoom::setMicrophoneEnabled(bool enabled)
{
    microphoneCalls.push_back(enabled);
    if (enabled && microphoneRefused)
        return Future<MediaResult>::ready(MediaError { std::nullopt, "Permission denied" });
    local.microphoneEnabled = enabled;
    return Future<MediaResult>::ready(Done {});
}

AudioSinkId FakeMediaRoom::attach(const MediaTrack& track)
{
    AudioSinkId id = m_nextSink++;
    sinks[id] = Sink { track.sid, false, false };
    return id;
}

std::vector<AudioSinkId> FakeMediaRoom::detach(const MediaTrack& track)
{
    std::vector<AudioSinkId> attached;
    for (const auto& [id, sink] : sinks) {
        // Nothing is erased here: a track attached twice as sinks 1 and 2 gives both ids on each
        // call until removeSink() marks them.
        if (sink.trackSid == track.sid && !sink.removed)
            attached.push_back(id);
    }
    return attached;
}

void FakeMediaRoom::raise(MediaRoomEvent event)
{
    if (m_listener)
        m_listener(event);
}

void FakeMediaRoom::changeState(MediaConnectionState state)
{
    MediaRoomEvent event { MediaRoomEvent::Kind::ConnectionStateChanged };
    event.state = state;
    raise(event);
}

std::vector<FakeMediaRoom::Sink> FakeMediaRoom::liveSinks() const
{
    std::vector<Sink> live;
    for (const auto& [id, sink] : sinks) {
        if (!sink.removed)
            live.push_back(sink);
    }
    return live;
}

std::shared_ptr<MediaRoom> FakeMediaRooms::create(const MediaRoomOptions& options)
{
    auto room = std::make_shared<FakeMediaRoom>(options);
    if (script)
        script(*room);
    rooms.push_back(room);
    return room;
}

bool FakeAudioOutput::open()
{
    // Counted whatever the outcome: three calls on an available output give openCalls 3 but
    // contextsMade 1.
    ++openCalls;
    if (opened)
        return true;
    if (!available)
        return false;
    opened = true;
    ++contextsMade;
    return true;
}

}
