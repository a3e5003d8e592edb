/*
 * Runs voice rooms by forwarding calls to a JavaScript adapter object and translating its answers
 * and events into C++ types. connect() first makes sure the adapter is loaded, then creates the
 * adapter's room and joins it; until that room exists the other methods answer with empty or
 * default values or an error. Operations that take time go through call() and settle(), which turn
 * a promise into a MediaResult. Events come the other way, through m_events into dispatch() and on
 * to the listener.
 */
#include "platform/web/WebMediaRoom.h"

#include "platform/web/JsPromise.h"

#include <emscripten.h>

namespace tovik::web {

using emscripten::val;

namespace {

// Loads the library and then the adapter, in that order; settles when both ran.
EM_JS(emscripten::EM_VAL, loadAdapterScripts, (), {
    function load(src) {
        return new Promise(function(resolve, reject) {
            var script = document.createElement("script");
            script.src = src;
            script.onload = resolve;
            script.onerror = function() { reject(new Error("could not load " + src)); };
            document.head.appendChild(script);
        });
    }
    return Emval.toHandle(load("/voice/livekit-client.umd.js").then(function() { return load("/voice/media-room.js"); }));
});

// A method call whose synchronous throw becomes a rejected promise, so no JavaScript exception
// ever unwinds through the module.
EM_JS(emscripten::EM_VAL, callForPromise, (emscripten::EM_VAL target, const char* method, emscripten::EM_VAL first, emscripten::EM_VAL second), {
    try {
        var object = Emval.toValue(target);
        return Emval.toHandle(object[UTF8ToString(method)](Emval.toValue(first), Emval.toValue(second)));
    } catch (error) {
        return Emval.toHandle(Promise.reject(error));
    }
});

val adapter()
{
    return val::global("window")["tovikMediaRooms"];
}

bool adapterPresent()
{
    return adapter().typeOf().as<std::string>() == "object";
}

// Concurrent callers share one load through the static future, so the scripts are not added to the
// page twice while a load is under way.
Future<bool> loadMediaAdapter()
{
    static std::optional<Future<bool>> loading;
    if (adapterPresent())
        return Future<bool>::ready(true);
    // A failed load is tried again on the next join.
    if (loading && !(loading->isReady() && !loading->peek()))
        return *loading;
    Promise<bool> loaded;
    loading = loaded.future();
    whenSettled(val::take_ownership(loadAdapterScripts()), [loaded](bool fulfilled, val) {
        // Scripts that ran without leaving an adapter object on the window count as a failed load
        // too.
        loaded.resolve(fulfilled && adapterPresent());
    });
    return loaded.future();
}

// Keeps a numeric code when the rejection carries one: a reason with code 3 gives error.code 3,
// while a plain string or a non-numeric code leaves it empty. The null check is needed because
// JavaScript's typeof null is also "object".
MediaError failureOf(const val& reason)
{
    MediaError error { std::nullopt, errorText(reason) };
    if (reason.typeOf().as<std::string>() == "object" && !reason.isNull() && reason["code"].isNumber())
        error.code = reason["code"].as<int>();
    return error;
}

// Success carries no value: whatever the promise fulfils with is discarded and becomes Done.
Future<MediaResult> settle(val promise)
{
    Promise<MediaResult> reply;
    whenSettled(std::move(promise), [reply](bool fulfilled, val value) {
        if (fulfilled)
            reply.resolve(Done {});
        else
            reply.resolve(failureOf(value));
    });
    return reply.future();
}

// For adapter methods that return a promise. Arguments left out arrive in JavaScript as undefined.
val call(const val& room, const char* method, val first = val::undefined(), val second = val::undefined())
{
    return val::take_ownership(callForPromise(room.as_handle(), method, first.as_handle(), second.as_handle()));
}

// Reads a missing or non-string member as empty text, so an incomplete adapter object does not
// cause a failed conversion.
std::string textMember(const val& object, const char* name)
{
    val member = object[name];
    return member.isString() ? member.as<std::string>() : std::string();
}

}

std::shared_ptr<MediaRoom> WebMediaRooms::create(const MediaRoomOptions& options)
{
    return std::make_shared<WebMediaRoom>(options);
}

WebMediaRoom::WebMediaRoom(MediaRoomOptions options)
    : m_options(options)
    , m_events([this](val event) { dispatch(event); })
{
}

WebMediaRoom::~WebMediaRoom()
{
    // There is nothing to release if the room was never created, as when loading failed or was
    // abandoned.
    if (m_room)
        m_room->call<void>("release");
}

Future<MediaResult> WebMediaRoom::connect(const std::string& url, const std::string& token)
{
    Promise<MediaResult> reply;
    // Loading may outlast the room, so the continuation holds it weakly. This needs the room to be
    // owned by a shared_ptr, as WebMediaRooms::create() makes it.
    std::weak_ptr<WebMediaRoom> weak = weak_from_this();
    loadMediaAdapter().then([weak, reply, url, token](const bool& loaded) {
        std::shared_ptr<WebMediaRoom> self = weak.lock();
        // A room destroyed or disconnected during loading ends the connect with an error, so the
        // caller's future still settles. This is tested before the load result, so it wins over a
        // load failure.
        if (!self || self->m_abandoned) {
            reply.resolve(MediaError { 1, "Client initiated disconnect" });
            return;
        }
        if (!loaded) {
            reply.resolve(MediaError { std::nullopt, "the voice library could not be loaded" });
            return;
        }
        val options = val::object();
        options.set("adaptiveStream", self->m_options.adaptiveStream);
        options.set("dynacast", self->m_options.dynacast);
        // The event function is handed over at creation, before the join starts, so events raised
        // while connecting already reach dispatch().
        self->m_room = adapter().call<val>("create", options, self->m_events.function());
        // Only the reply is captured here, so the result is delivered even if this object is gone
        // by then.
        settle(call(*self->m_room, "connect", val(url), val(token))).then([reply](const MediaResult& result) { reply.resolve(result); });
    });
    return reply.future();
}

Future<MediaResult> WebMediaRoom::disconnect()
{
    // With no adapter room yet there is nothing to call. The flag makes a connect() still waiting
    // for the scripts give up when they arrive, and it stays set for the life of this object.
    if (!m_room) {
        m_abandoned = true;
        return Future<MediaResult>::ready(Done {});
    }
    return settle(call(*m_room, "disconnect"));
}

LocalMediaParticipant WebMediaRoom::localParticipant() const
{
    if (!m_room)
        return {};
    val local = m_room->call<val>("local");
    return { textMember(local, "identity"), textMember(local, "name"), local["speaking"].as<bool>(),
        local["microphoneEnabled"].as<bool>() };
}

std::vector<RemoteMediaParticipant> WebMediaRoom::remoteParticipants() const
{
    std::vector<RemoteMediaParticipant> list;
    if (!m_room)
        return list;
    val remotes = m_room->call<val>("remotes");
    const int count = remotes["length"].as<int>();
    for (int i = 0; i < count; ++i) {
        val remote = remotes[i];
        RemoteMediaParticipant participant { textMember(remote, "identity"), textMember(remote, "name"),
            remote["speaking"].as<bool>(), std::nullopt };
        // No microphone track leaves the optional empty, which differs from a microphone that is
        // present but muted or not subscribed.
        val microphone = remote["microphone"];
        if (!microphone.isNull() && !microphone.isUndefined())
            participant.microphone = RemoteMicrophone { microphone["subscribed"].as<bool>(), microphone["muted"].as<bool>() };
        list.push_back(std::move(participant));
    }
    return list;
}

Future<MediaResult> WebMediaRoom::setMicrophoneEnabled(bool enabled)
{
    if (!m_room)
        return Future<MediaResult>::ready(MediaError { std::nullopt, "not connected" });
    return settle(call(*m_room, "setMicrophoneEnabled", val(enabled)));
}

AudioSinkId WebMediaRoom::attach(const MediaTrack& track)
{
    // 0 is the answer when there is no room to attach in. Sink ids otherwise come from the adapter
    // and cross as doubles, JavaScript's number type.
    if (!m_room)
        return 0;
    return static_cast<AudioSinkId>(m_room->call<double>("attach", val(track.sid)));
}

// Returns the ids the adapter reports for the track, so the caller can tell which sinks were
// affected; empty without a room.
std::vector<AudioSinkId> WebMediaRoom::detach(const MediaTrack& track)
{
    std::vector<AudioSinkId> sinks;
    if (!m_room)
        return sinks;
    val ids = m_room->call<val>("detach", val(track.sid));
    const int count = ids["length"].as<int>();
    for (int i = 0; i < count; ++i)
        sinks.push_back(static_cast<AudioSinkId>(ids[i].as<double>()));
    return sinks;
}

void WebMediaRoom::setSinkMuted(AudioSinkId sink, bool muted)
{
    if (m_room)
        m_room->call<void>("setSinkMuted", static_cast<double>(sink), muted);
}

void WebMediaRoom::removeSink(AudioSinkId sink)
{
    if (m_room)
        m_room->call<void>("removeSink", static_cast<double>(sink));
}

void WebMediaRoom::dispatch(const val& event)
{
    using Kind = MediaRoomEvent::Kind;
    const std::string type = textMember(event, "type");
    // Disconnected is the starting kind, so the "disconnected" event needs no branch of its own.
    // The last branch drops unknown types before they could pass for it.
    MediaRoomEvent out { Kind::Disconnected };
    if (type == "participantConnected")
        out.kind = Kind::ParticipantConnected;
    else if (type == "participantDisconnected")
        out.kind = Kind::ParticipantDisconnected;
    else if (type == "trackMuted")
        out.kind = Kind::TrackMuted;
    else if (type == "trackUnmuted")
        out.kind = Kind::TrackUnmuted;
    else if (type == "activeSpeakersChanged")
        out.kind = Kind::ActiveSpeakersChanged;
    else if (type == "trackSubscribed" || type == "trackUnsubscribed") {
        out.kind = type == "trackSubscribed" ? Kind::TrackSubscribed : Kind::TrackUnsubscribed;
        // The track is filled in for these two events only; muted and unmuted events carry just
        // their kind.
        out.track = { textMember(event, "sid"), event["audio"].as<bool>() };
    } else if (type == "connectionStateChanged") {
        out.kind = Kind::ConnectionStateChanged;
        const std::string state = textMember(event, "state");
        // A state text not listed here is reported as Disconnected.
        out.state = state == "connecting"       ? MediaConnectionState::Connecting
            : state == "connected"              ? MediaConnectionState::Connected
            : state == "reconnecting"           ? MediaConnectionState::Reconnecting
            : state == "signalReconnecting"     ? MediaConnectionState::SignalReconnecting
                                                : MediaConnectionState::Disconnected;
    } else if (type != "disconnected") {
        return;
    }
    // Copied: the listener may let go of this room while it runs.
    auto listener = m_listener;
    // Holds a reference until dispatch() returns, so a listener that drops the last outside one
    // does not destroy the room in the middle of its own event.
    std::shared_ptr<WebMediaRoom> keepAlive = weak_from_this().lock();
    if (listener)
        listener(out);
}

}
