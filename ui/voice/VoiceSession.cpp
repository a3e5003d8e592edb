#include "voice/VoiceSession.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"
#include "realtime/LinkSlot.h"

namespace tovik {

namespace {

const char* const connectFailed = "CONNECT_FAILED";

// Without a realtime link the event is dropped, not queued; announceAfterReconnect can repeat a
// join for the current room.
void emitChannelEvent(const char* event, const std::string& id)
{
    if (RealtimeLink* link = currentRealtimeLink())
        link->emit(event, ChannelRef { id });
}

// The service's code when the failure carries one.
VoiceErrorCode codeOf(const ApiFailure& failure)
{
    if (const ApiError* error = apiErrorOf(failure); error && error->code)
        return *error->code;
    return std::string(connectFailed);
}

bool storedFlag(const nlohmann::json& prefs, const char* name)
{
    auto it = prefs.find(name);
    // A missing entry or one that is not a boolean reads as false; the type test comes first
    // because get<bool> throws on other types.
    return it != prefs.end() && it->is_boolean() && it->get<bool>();
}

}

VoiceSession::VoiceSession()
{
    if (std::optional<std::string> text = platform().storage.get(voicePrefsKey)) {
        // With exceptions off, broken text parses to a discarded value, which is not an object, so
        // both flags keep their defaults.
        nlohmann::json prefs = nlohmann::json::parse(*text, nullptr, false);
        if (prefs.is_object()) {
            muted.set(storedFlag(prefs, "muted"));
            deafened.set(storedFlag(prefs, "deafened"));
        }
    }
    // Gives toggleDeafen a state to return to when deafen was restored from storage: with both
    // flags stored as true, ending deafen leaves the microphone muted.
    m_mutedBeforeDeafen = muted.peek();
}

Future<Done> VoiceSession::join(std::string id, std::string caption, VoiceJoinOrigin origin)
{
    Promise<Done> done;
    Future<Done> previous = m_chain;
    m_chain = done.future();
    runJoin(previous, VoiceJoinRequest { std::move(id), origin }, std::move(caption), m_leaves, done);
    return done.future();
}

Future<Done> VoiceSession::runJoin(Future<Done> previous, VoiceJoinRequest request, std::string caption, std::uint64_t asked, Promise<Done> done)
{
    co_await previous;
    // A leave after the request calls it off before its turn.
    if (!calledOff(asked))
        co_await joinSteps(std::move(request), std::move(caption), asked);
    done.resolve(Done {});
    co_return Done {};
}

Future<Done> VoiceSession::joinSteps(VoiceJoinRequest request, std::string caption, std::uint64_t asked)
{
    const std::string id = request.channelId;
    // Checked when this join's turn comes, not when it was asked for.
    if (channelId.peek() == id && status.peek() == VoiceStatus::Connected)
        co_return Done {};

    co_await leaveRoom();
    // After every wait: a leave meanwhile has returned the session to idle and owns it now.
    if (calledOff(asked))
        co_return Done {};
    batch([&] {
        status.set(VoiceStatus::Connecting);
        channelId.set(id);
        channelName.set(caption);
        error.set(std::nullopt);
        micBlocked.set(false);
        joinRequest.set(request);
    });

    nlohmann::json body = { { "channelId", id } };
    ApiResult<nlohmann::json> answer = co_await apiPost(std::string("/voice/token"), std::move(body));
    if (calledOff(asked))
        co_return Done {};
    if (!answer.ok()) {
        failJoin(nullptr, codeOf(answer.error()));
        co_return Done {};
    }
    ApiResult<VoiceGrant> grant = decode<VoiceGrant>(answer.value());
    if (!grant.ok()) {
        failJoin(nullptr, std::string(connectFailed));
        co_return Done {};
    }

    // Current before connecting, so that a leave meanwhile reaches it.
    std::shared_ptr<MediaRoom> room = platform().mediaRooms.create(MediaRoomOptions { true, true });
    m_room = room;
    m_roomReady = false;
    m_sinks.clear();
    std::weak_ptr<MediaRoom> weakRoom = room;
    room->setListener([this, weakRoom](const MediaRoomEvent& event) {
        if (std::shared_ptr<MediaRoom> source = weakRoom.lock())
            onRoomEvent(source, event);
    });

    MediaResult connected = co_await room->connect(grant.value().url, grant.value().token);
    // The leave has disconnected this room already; a connect that still got through (or one
    // that fails late because of that very disconnect) changes nothing now.
    if (calledOff(asked)) {
        abandonRoom(room, connected.ok());
        co_return Done {};
    }
    if (!connected.ok()) {
        const std::optional<int>& code = connected.error().code;
        failJoin(room, code ? VoiceErrorCode(*code) : VoiceErrorCode(std::string(connectFailed)));
        co_return Done {};
    }
    // The media server ended this room while it connected: the session is idle already.
    if (m_room != room) {
        abandonRoom(room, true);
        co_return Done {};
    }

    const bool wanted = !muted.peek();
    MediaResult microphone = co_await room->setMicrophoneEnabled(wanted);
    if (calledOff(asked) || m_room != room) {
        abandonRoom(room, true);
        co_return Done {};
    }
    if (!microphone.ok()) {
        // The stored preference keeps the user's choice; only this room runs muted.
        batch([&] {
            micBlocked.set(true);
            muted.set(true);
        });
    }
    m_roomReady = true;
    // A switch pressed while the microphone was being switched only changed the preference: it
    // holds from here on.
    if (microphone.ok() && !muted.peek() != wanted)
        room->setMicrophoneEnabled(!muted.peek());

    emitChannelEvent(events::voiceJoin, id);
    batch([&] {
        status.set(VoiceStatus::Connected);
        rebuildParticipants();
    });
    co_return Done {};
}

void VoiceSession::abandonRoom(const std::shared_ptr<MediaRoom>& room, bool connected)
{
    if (m_room == room)
        dropRoom();
    // A room that got through after all is left again: nothing of it may stay on the media
    // server, play or capture. Its events no longer reach the session.
    if (connected)
        room->disconnect();
}

// Ends a failed join. If the given room is still the current one, its sinks and the pointer to it
// go before the error is shown.
void VoiceSession::failJoin(const std::shared_ptr<MediaRoom>& room, VoiceErrorCode code)
{
    if (room && m_room == room)
        dropRoom();
    batch([&] {
        status.set(VoiceStatus::Error);
        channelId.set(std::nullopt);
        error.set(std::move(code));
    });
}

Future<Done> VoiceSession::leave()
{
    // Every join asked for until now is called off.
    ++m_leaves;
    joinRequest.set(std::nullopt);
    return leaveRoom();
}

Future<Done> VoiceSession::leaveRoom()
{
    std::optional<std::string> remembered = channelId.peek();
    if (std::shared_ptr<MediaRoom> room = m_room) {
        // A failed disconnect still ends this room for us: later joins must be able to run.
        co_await room->disconnect();
        if (m_room == room)
            dropRoom();
    }
    if (remembered)
        emitChannelEvent(events::voiceLeave, *remembered);
    batch([&] {
        status.set(VoiceStatus::Idle);
        channelId.set(std::nullopt);
        channelName.set(std::string());
        participants.set({});
    });
    co_return Done {};
}

void VoiceSession::dismissError()
{
    if (status.peek() != VoiceStatus::Error)
        return;
    batch([&] {
        status.set(VoiceStatus::Idle);
        error.set(std::nullopt);
        channelName.set(std::string());
        joinRequest.set(std::nullopt);
    });
}

Future<Done> VoiceSession::toggleMute()
{
    bool newMuted = !muted.peek();
    // Switching the microphone on always ends deafen; switching it off leaves deafen as it is.
    bool newDeafened = newMuted && deafened.peek();
    if (deafened.peek() && !newDeafened)
        silenceSinks(false);
    batch([&] {
        muted.set(newMuted);
        deafened.set(newDeafened);
    });
    storePreferences(newMuted, newDeafened);

    // While a room connects only the preference changes: its join applies it.
    std::shared_ptr<MediaRoom> room = m_roomReady ? m_room : nullptr;
    if (room && !micBlocked.peek())
        co_await room->setMicrophoneEnabled(!newMuted); // a failure changes nothing here
    if (room && m_room == room)
        rebuildParticipants();
    co_return Done {};
}

Future<Done> VoiceSession::toggleDeafen()
{
    bool newDeafened = !deafened.peek();
    if (newDeafened)
        m_mutedBeforeDeafen = muted.peek();
    // Deafening always switches the microphone off; ending it restores the state from before.
    bool newMuted = newDeafened || m_mutedBeforeDeafen;
    silenceSinks(newDeafened);
    batch([&] {
        deafened.set(newDeafened);
        muted.set(newMuted);
    });
    storePreferences(newMuted, newDeafened);

    std::shared_ptr<MediaRoom> room = m_roomReady ? m_room : nullptr;
    if (room && !micBlocked.peek())
        co_await room->setMicrophoneEnabled(!newMuted);
    if (room && m_room == room)
        rebuildParticipants();
    co_return Done {};
}

void VoiceSession::setOccupants(const std::string& id, std::vector<std::string> userIds)
{
    // Works on a copy and sets the whole map, so the change goes through the field. The new list
    // replaces the one for this room; other rooms keep theirs.
    OccupancyMap next = roomOccupants.peek();
    next[id] = std::move(userIds);
    roomOccupants.set(std::move(next));
}

void VoiceSession::setSnapshot(OccupancyMap occupancy)
{
    roomOccupants.set(std::move(occupancy));
}

void VoiceSession::announceAfterReconnect()
{
    VoiceStatus now = status.peek();
    // Connecting is left out because the running join makes its own announcement once connected.
    if (channelId.peek() && (now == VoiceStatus::Connected || now == VoiceStatus::Reconnecting))
        emitChannelEvent(events::voiceJoin, *channelId.peek());
}

void VoiceSession::endPeriod()
{
    leave();
    // Why this user's last join failed is not the next person's business.
    batch([&] {
        error.set(std::nullopt);
        micBlocked.set(false);
        joinRequest.set(std::nullopt);
    });
    setSnapshot({});
}

void VoiceSession::onRoomEvent(const std::shared_ptr<MediaRoom>& room, const MediaRoomEvent& event)
{
    // A room this session has let go of (failed, left or replaced) has no say any more.
    if (room != m_room)
        return;
    using Kind = MediaRoomEvent::Kind;
    switch (event.kind) {
    case Kind::ParticipantConnected:
    case Kind::ParticipantDisconnected:
    case Kind::TrackMuted:
    case Kind::TrackUnmuted:
    case Kind::ActiveSpeakersChanged:
        rebuildParticipants();
        return;
    case Kind::TrackSubscribed:
        if (event.track.audio) {
            // A new sink takes over the present deafen state, so somebody who arrives while the
            // user is deafened is not heard. Keeping it in m_sinks lets later switches and
            // dropRoom reach it.
            AudioSinkId sink = room->attach(event.track);
            room->setSinkMuted(sink, deafened.peek());
            m_sinks.push_back(sink);
        }
        rebuildParticipants();
        return;
    case Kind::TrackUnsubscribed:
        // Each sink of the track leaves both the room and m_sinks, so silenceSinks does not
        // address a removed one.
        for (AudioSinkId sink : room->detach(event.track)) {
            room->removeSink(sink);
            std::erase(m_sinks, sink);
        }
        rebuildParticipants();
        return;
    case Kind::ConnectionStateChanged:
        if (event.state == MediaConnectionState::Reconnecting)
            status.set(VoiceStatus::Reconnecting);
        else if (event.state == MediaConnectionState::Connected)
            status.set(VoiceStatus::Connected);
        return;
    case Kind::Disconnected:
        // With the room gone, rebuildParticipants would return early, so the list is emptied
        // directly below.
        dropRoom();
        batch([&] {
            status.set(VoiceStatus::Idle);
            channelId.set(std::nullopt);
            participants.set({});
        });
        return;
    }
}

void VoiceSession::rebuildParticipants()
{
    // Until its room is up nobody is known for certain: the list stays as the join left it, empty.
    if (!m_room || !m_roomReady)
        return;
    std::vector<VoiceParticipant> list;
    // A participant without an identity is not one the media server has told of (the client
    // reports the user so before the room is connected): no row.
    LocalMediaParticipant self = m_room->localParticipant();
    if (!self.identity.empty())
        list.push_back({ self.identity, self.name.empty() ? self.identity : self.name, self.speaking, !self.microphoneEnabled });
    for (const RemoteMediaParticipant& other : m_room->remoteParticipants()) {
        if (other.identity.empty())
            continue;
        bool otherMuted = other.microphone && other.microphone->subscribed && other.microphone->muted;
        list.push_back({ other.identity, other.name.empty() ? other.identity : other.name, other.speaking, otherMuted });
    }
    participants.set(std::move(list));
}

// Covers the sinks attached so far; later ones read the deafened field when they are attached.
void VoiceSession::silenceSinks(bool silent)
{
    if (!m_room)
        return;
    for (AudioSinkId sink : m_sinks)
        m_room->setSinkMuted(sink, silent);
}

void VoiceSession::storePreferences(bool mutedValue, bool deafenedValue)
{
    // Both flags are written together, in the shape the constructor reads back.
    nlohmann::json prefs = { { "muted", mutedValue }, { "deafened", deafenedValue } };
    platform().storage.set(voicePrefsKey, prefs.dump());
}

void VoiceSession::dropRoom()
{
    // Nothing of a room that is let go keeps playing.
    for (AudioSinkId sink : m_sinks)
        m_room->removeSink(sink);
    m_sinks.clear();
    m_room.reset();
    m_roomReady = false;
}

VoiceSession& voiceSession()
{
    // Built on first use, which is when the stored preferences are read.
    static VoiceSession session;
    return session;
}

}
