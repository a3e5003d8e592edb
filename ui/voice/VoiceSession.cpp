/*
 * Runs one voice room at a time and mirrors its state into reactive fields for the views. A join
 * waits its turn, leaves the room before it, asks the service for a grant, connects a media room
 * and fills the participant list from it. Room events and the mute and deafen switches write to
 * the same fields. m_room marks the room that counts: it can change during a wait, so code that
 * resumes compares it with the room it began with.
 */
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

// Joins run one at a time. Each call takes the current tail of the chain as the future to wait for
// and puts its own in as the new tail before it starts. After quick calls for A and B, A runs to
// its end, then B begins by leaving A. The returned future also resolves after a failed join; the
// failure shows in status and error.
Future<Done> VoiceSession::join(std::string id, std::string caption)
{
    Promise<Done> done;
    Future<Done> previous = m_chain;
    m_chain = done.future();
    runJoin(previous, std::move(id), std::move(caption), done);
    return done.future();
}

Future<Done> VoiceSession::runJoin(Future<Done> previous, std::string id, std::string caption, Promise<Done> done)
{
    co_await previous;
    co_await joinSteps(std::move(id), std::move(caption));
    // Lets the next join in the chain start. The early returns in joinSteps lead here too, so a
    // failed join does not block later ones.
    done.resolve(Done {});
    co_return Done {};
}

Future<Done> VoiceSession::joinSteps(std::string id, std::string caption)
{
    // Checked when this join's turn comes, not when it was asked for.
    if (channelId.peek() == id && status.peek() == VoiceStatus::Connected)
        co_return Done {};

    // Must come before the batch below, since leaving sets the status to Idle and clears the
    // channel fields.
    co_await leave();
    batch([&] {
        status.set(VoiceStatus::Connecting);
        channelId.set(id);
        channelName.set(caption);
        error.set(std::nullopt);
        micBlocked.set(false);
    });

    nlohmann::json body = { { "channelId", id } };
    ApiResult<nlohmann::json> answer = co_await apiPost(std::string("/voice/token"), std::move(body));
    if (!answer.ok()) {
        // No room has been made yet, so there is none to drop.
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
    m_sinks.clear();
    // The listener is handed to the room itself, so a strong pointer inside it could keep the room
    // alive through its own listener.
    std::weak_ptr<MediaRoom> weakRoom = room;
    room->setListener([this, weakRoom](const MediaRoomEvent& event) {
        if (std::shared_ptr<MediaRoom> source = weakRoom.lock())
            onRoomEvent(source, event);
    });

    MediaResult connected = co_await room->connect(grant.value().url, grant.value().token);
    if (!connected.ok()) {
        // A number from the media layer is passed on as it is; without one the general text code
        // stands in.
        const std::optional<int>& code = connected.error().code;
        failJoin(room, code ? VoiceErrorCode(*code) : VoiceErrorCode(std::string(connectFailed)));
        co_return Done {};
    }
    // A leave while connecting has ended this room; nothing more belongs to it.
    if (m_room != room)
        co_return Done {};

    // Reads the mute flag only now, so a switch made while connecting still counts.
    MediaResult microphone = co_await room->setMicrophoneEnabled(!muted.peek());
    if (m_room != room)
        co_return Done {};
    if (!microphone.ok()) {
        // The stored preference keeps the user's choice; only this room runs muted.
        batch([&] {
            micBlocked.set(true);
            muted.set(true);
        });
    }

    // Sent after both checks, so a failed connect or a room let go during either wait is not
    // announced.
    emitChannelEvent(events::voiceJoin, id);
    batch([&] {
        status.set(VoiceStatus::Connected);
        rebuildParticipants();
    });
    co_return Done {};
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
    // Copied before the wait, because a Disconnected event during it clears the field and the
    // service must still be told which room was left.
    std::optional<std::string> remembered = channelId.peek();
    if (std::shared_ptr<MediaRoom> room = m_room) {
        // A failed disconnect still ends this room for us: later joins must be able to run.
        co_await room->disconnect();
        // That event may already have dropped the room, and dropRoom needs one.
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

// From muted and deafened, one call gives unmuted and not deafened, and the sinks sound again.
// Fields and stored preferences change before the wait, so the views need not wait for the room.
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

    std::shared_ptr<MediaRoom> room = m_room;
    // A blocked microphone is left alone; the block lasts until the next join clears the flag.
    if (room && !micBlocked.peek())
        co_await room->setMicrophoneEnabled(!newMuted); // a failure changes nothing here
    if (room && m_room == room)
        rebuildParticipants();
    co_return Done {};
}

Future<Done> VoiceSession::toggleDeafen()
{
    bool newDeafened = !deafened.peek();
    // Saved only on the way in, because deafening itself sets muted. Starting unmuted, deafening
    // saves false and mutes; ending it computes false || false and unmutes.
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

    std::shared_ptr<MediaRoom> room = m_room;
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

// Builds the whole list afresh, the local person first. An empty name falls back to the identity.
// A remote person counts as muted only with a subscribed microphone track that is muted; without
// such a track no mark is set.
void VoiceSession::rebuildParticipants()
{
    if (!m_room)
        return;
    std::vector<VoiceParticipant> list;
    LocalMediaParticipant self = m_room->localParticipant();
    list.push_back({ self.identity, self.name.empty() ? self.identity : self.name, self.speaking, !self.microphoneEnabled });
    for (const RemoteMediaParticipant& other : m_room->remoteParticipants()) {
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

// Needs a current room, which the callers check. The sinks go first, because removing them goes
// through m_room.
void VoiceSession::dropRoom()
{
    // Nothing of a room that is let go keeps playing.
    for (AudioSinkId sink : m_sinks)
        m_room->removeSink(sink);
    m_sinks.clear();
    m_room.reset();
}

VoiceSession& voiceSession()
{
    // Built on first use, which is when the stored preferences are read.
    static VoiceSession session;
    return session;
}

}
