/*
 * Drives a voice session through joins, leaves, switch presses and media room events, against
 * fakes for the token service, the media rooms, the realtime link and local storage. A test sets
 * the scene first: stored switches before the session is first used, since its constructor reads
 * them, and the room script before the join that will create the room. The fakes answer at once
 * unless told to hold, so a join has usually finished when the call returns, and a held grant or
 * connect lets a test act in the middle of one. Results are read from the session's fields, the
 * calls the fake room counted, and the ordered list of messages sent to the service.
 */
#include "voice/tests/VoiceFixture.h"

namespace tovik {
namespace {

using Kind = MediaRoomEvent::Kind;

// GoogleTest builds a fresh fixture object for each test, so no test may count on a room, a join
// or a stored switch left by another.
class VoiceSessionTest : public VoiceFixture { };

TEST_F(VoiceSessionTest, SwitchesAreReadOnceFromStorageAndWrittenOnlyByTheToggles)
{
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        bool muted;
        bool deafened;
    };
    // The two switches are read independently: a missing member or one of another type counts as
    // off without spoiling the other. The number 1 is not taken for true, and text that does not
    // parse or is not an object leaves both off.
    const Case cases[] = {
        { "absent", std::nullopt, false, false },
        { "not JSON", "{muted", false, false },
        { "not an object", "[true, true]", false, false },
        { "a member missing", R"({"muted":true})", true, false },
        { "a member of another type", R"({"muted":"yes","deafened":1})", false, false },
        { "both on", R"({"muted":true,"deafened":true})", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared in each pass, so that "absent" really means no key and no case inherits the text
        // of the one before.
        storage().values.clear();
        if (c.stored)
            storage().set(voicePrefsKey, *c.stored);
        // A session of its own per case: storage is read in the constructor, so the text has to be
        // in place before this line.
        VoiceSession session;
        EXPECT_EQ(session.muted.peek(), c.muted);
        EXPECT_EQ(session.deafened.peek(), c.deafened);
        // Compares the raw stored text, so a constructor that repaired malformed text or wrote the
        // defaults for an absent key would fail here.
        EXPECT_EQ(storage().get(voicePrefsKey), c.stored) << "reading writes nothing";
    }
    // The last case left both switches stored as on. The presses below expect to start from both
    // off, so that text must be gone before the shared session is first used.
    storage().values.clear();

    voice().toggleMute();
    EXPECT_EQ(storedPrefs(), prefs(true, false));
    voice().toggleDeafen();
    EXPECT_EQ(storedPrefs(), prefs(true, true));
}

TEST_F(VoiceSessionTest, JoinFetchesAGrantConnectsSwitchesTheMicrophoneAndAnnouncesTheRoom)
{
    // The tests that expect messages in `sent()` open the link before joining.
    openLink();
    // The script is applied to a fake room when the join creates it, so it has to be set
    // beforehand. Holding the connect freezes the join between "room created" and "room up", which
    // is where the next block of checks looks.
    rooms().script = [](FakeMediaRoom& room) {
        room.holdConnect = true;
        room.local = { "u-anna", "", false, false };
    };
    // With the grant answered at once, the call runs as far as the held connect before it returns:
    // the token has been requested, the room created and its connect started.
    Future<Done> done = voice().join("v1", "boris");
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connecting);
    EXPECT_EQ(voice().channelId.peek(), "v1");
    EXPECT_EQ(voice().channelName.peek(), "boris");
    ASSERT_EQ(tokenRequests.size(), 1u);
    EXPECT_EQ(tokenRequests[0], (nlohmann::json { { "channelId", "v1" } }));
    auto room = rooms().last();
    ASSERT_TRUE(room);
    EXPECT_TRUE(room->options.adaptiveStream);
    EXPECT_TRUE(room->options.dynacast);
    EXPECT_EQ(room->url, "wss://media.example");
    EXPECT_EQ(room->token, "grant-1");
    EXPECT_FALSE(done.isReady());
    EXPECT_TRUE(sent().empty()) << "announced only once the room is up";

    // Settling the connect runs the rest of the join inside this call: the microphone is switched
    // on, the room is announced, the participant list is built and the future completes.
    room->finishConnect();
    EXPECT_TRUE(done.isReady());
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connected);
    EXPECT_EQ(room->microphoneCalls, std::vector<bool> { true });
    EXPECT_EQ(sent(), std::vector<Sent> { voiceJoin("v1") });
    EXPECT_EQ(voice().participants.peek(), (std::vector<VoiceParticipant> { { "u-anna", "u-anna", false, false } }))
        << "an empty name shows the identity";
    EXPECT_FALSE(storedPrefs()) << "joining stores nothing";
}

TEST_F(VoiceSessionTest, JoinOfTheRoomAlreadyConnectedDoesNothingButRejoinsWhileReconnecting)
{
    openLink();
    joinConnected("v1");
    // Same channel while connected: the join ends without a new grant, room or message, and its
    // caption is dropped too, so the name stays the one given by the first join.
    voice().join("v1", "again");
    EXPECT_EQ(rooms().rooms.size(), 1u);
    EXPECT_EQ(tokenRequests.size(), 1u);
    EXPECT_EQ(voice().channelName.peek(), "Голосовой");
    EXPECT_EQ(sent(), std::vector<Sent> { voiceJoin("v1") });

    // The shortcut for the same channel holds while the status is Connected. In Reconnecting a
    // repeated join is a real one: the old room is disconnected and left, then a second room is
    // entered under the new caption.
    rooms().last()->changeState(MediaConnectionState::Reconnecting);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Reconnecting);
    voice().join("v1", "again");
    EXPECT_EQ(rooms().rooms.size(), 2u);
    EXPECT_EQ(rooms().rooms[0]->disconnectCalls, 1);
    EXPECT_EQ(sent(), (std::vector<Sent> { voiceJoin("v1"), voiceLeave("v1"), voiceJoin("v1") }));
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connected);
    EXPECT_EQ(voice().channelName.peek(), "again");
}

TEST_F(VoiceSessionTest, JoiningAnotherRoomLeavesTheFirstBeforeAnnouncingTheSecond)
{
    openLink();
    joinConnected("v1");
    auto first = rooms().last();
    first->remotes = { { "u-boris", "boris", false, std::nullopt } };
    first->raise({ Kind::TrackSubscribed, { "TR_a", true } });
    // Makes sure a sink exists before the switch; otherwise the later check that none is left
    // would pass without proving anything.
    ASSERT_EQ(first->liveSinks().size(), 1u);

    joinConnected("v2", "Второй");
    EXPECT_EQ(sent(), (std::vector<Sent> { voiceJoin("v1"), voiceLeave("v1"), voiceJoin("v2") }));
    EXPECT_EQ(first->disconnectCalls, 1);
    EXPECT_FALSE(first->connected);
    EXPECT_TRUE(first->liveSinks().empty()) << "nothing of the old room keeps playing";
    EXPECT_EQ(voice().channelId.peek(), "v2");
    // One row, the user's own: the remote participant of the first room must not be carried into
    // the second.
    EXPECT_EQ(voice().participants.peek().size(), 1u);
}

TEST_F(VoiceSessionTest, QuickJoinsRunOneAfterAnotherAndEndInTheLastChannel)
{
    openLink();
    rooms().script = [](FakeMediaRoom& room) { room.holdConnect = true; };
    // Both joins are requested while the first is stuck connecting, so the second must queue
    // without asking for a grant or touching the first room.
    Future<Done> first = voice().join("v1", "Первый");
    Future<Done> second = voice().join("v2", "Второй");
    EXPECT_EQ(rooms().rooms.size(), 1u) << "the second join waits for the first";
    EXPECT_EQ(tokenRequests.size(), 1u);

    // Completing the first join starts the second within the same call, up to its own held
    // connect. The first channel is therefore truly entered and announced, then left, rather than
    // skipped in favour of the later request.
    rooms().rooms[0]->finishConnect();
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(second.isReady());
    ASSERT_EQ(rooms().rooms.size(), 2u);
    rooms().rooms[1]->finishConnect();
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(voice().channelId.peek(), "v2");
    EXPECT_EQ(voice().channelName.peek(), "Второй");
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connected);
    EXPECT_EQ(sent(), (std::vector<Sent> { voiceJoin("v1"), voiceLeave("v1"), voiceJoin("v2") }));
}

TEST_F(VoiceSessionTest, AFailedJoinReportsTheServiceCodeTheMediaCodeOrConnectFailed)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool transportFails;
        std::optional<MediaError> mediaFailure;
        VoiceErrorCode expected;
    };
    const std::string grant = R"({"url":"wss://media.example","token":"t"})";
    // The rows fail at successive steps: the service refuses, the transport breaks, the grant
    // cannot be read, the media server cannot be reached. The type of the expected value counts as
    // well, since variants compare equal only when they hold the same alternative: the media code
    // 1 is an int, the service codes are strings.
    const Case cases[] = {
        { "not a member", 403, R"({"code":"NOT_A_MEMBER"})", false, std::nullopt, std::string("NOT_A_MEMBER") },
        { "text channel", 400, R"({"code":"NOT_A_VOICE_CHANNEL"})", false, std::nullopt, std::string("NOT_A_VOICE_CHANNEL") },
        { "no code", 500, "", false, std::nullopt, std::string("CONNECT_FAILED") },
        { "unreachable service", 200, grant, true, std::nullopt, std::string("CONNECT_FAILED") },
        { "grant of another shape", 200, R"({"url":5})", false, std::nullopt, std::string("CONNECT_FAILED") },
        { "media server unreachable", 200, grant, false, MediaError { 1, "could not establish signal connection" }, 1 },
        { "media failure without code", 200, grant, false, MediaError { std::nullopt, "?" }, std::string("CONNECT_FAILED") },
    };
    openLink();
    // One session goes through the whole table, so each row after the first joins from the error
    // state. A failed join leaves `channelId` null, which is why asking for "v1" again is not
    // mistaken for the room already connected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tokenStatus = c.status;
        tokenBody = c.body;
        tokenTransportFails = c.transportFails;
        rooms().script = [&](FakeMediaRoom& room) { room.connectFailure = c.mediaFailure; };
        std::size_t roomsBefore = rooms().rooms.size();

        voice().join("v1", "boris");
        EXPECT_EQ(voice().status.peek(), VoiceStatus::Error);
        EXPECT_EQ(voice().error.peek(), c.expected);
        EXPECT_EQ(voice().channelId.peek(), std::nullopt);
        EXPECT_EQ(voice().channelName.peek(), "boris");
        // Rows that fail before the grant is read create no room. The count tells them apart,
        // because `last()` would otherwise return nothing new to examine.
        if (rooms().rooms.size() > roomsBefore) {
            EXPECT_EQ(rooms().last()->disconnectCalls, 0) << "a failed room is dropped, not disconnected";
        }
    }
    EXPECT_TRUE(sent().empty()) << "no voice:join, and no voice:leave for a room never entered";

    // Leaving in "error" emits nothing and keeps the error until the next join.
    voice().leave();
    // Leaving resets the status but not the error text; `dismissError` and `endPeriod` are the
    // calls that clear both.
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().error.peek(), VoiceErrorCode(std::string("CONNECT_FAILED")));
    EXPECT_TRUE(sent().empty());
    // The service and the rooms are made to work again, so the next join succeeds and shows that a
    // new join clears the old error.
    tokenStatus = 200;
    tokenBody = grant;
    rooms().script = nullptr;
    joinConnected("v1");
    EXPECT_EQ(voice().error.peek(), std::nullopt);
}

TEST_F(VoiceSessionTest, ARefusedMicrophoneStillConnectsMutedWithoutTouchingTheStoredChoice)
{
    // Stored explicitly as off, so the later comparison can tell an untouched choice from one
    // overwritten by the forced mute.
    storage().set(voicePrefsKey, prefs(false, false).dump());
    openLink();
    rooms().script = [](FakeMediaRoom& room) { room.microphoneRefused = true; };
    joinConnected("v1");
    auto room = rooms().last();
    // The refusal does not fail the join. It raises `micBlocked` and forces the mute in the
    // session, while storage keeps what the user chose, so a later start is not muted because of
    // one refusal.
    EXPECT_TRUE(voice().micBlocked.peek());
    EXPECT_TRUE(voice().muted.peek());
    EXPECT_TRUE(voice().participants.peek()[0].muted);
    EXPECT_EQ(storedPrefs(), prefs(false, false));
    EXPECT_EQ(sent(), std::vector<Sent> { voiceJoin("v1") });

    // The switches no longer touch the microphone; deafening remembers the forced mute.
    voice().toggleDeafen();
    // Deafening remembers muted = true, the forced value, and undeafening restores it. These are
    // real presses, so they do write: storage goes from {false, false} to {true, false}, while the
    // room still shows the single microphone call made by the join.
    voice().toggleDeafen();
    EXPECT_EQ(room->microphoneCalls, std::vector<bool> { true });
    EXPECT_EQ(storedPrefs(), prefs(true, false));

    // The next join tries the microphone again with the current switch.
    voice().toggleMute();
    room->microphoneRefused = false;
    rooms().script = nullptr;
    // The block belongs to one join, not to the session: a new room asks for the microphone afresh
    // and `micBlocked` falls when that succeeds.
    joinConnected("v2");
    EXPECT_FALSE(voice().micBlocked.peek());
    EXPECT_EQ(rooms().last()->microphoneCalls, std::vector<bool> { true });
}

TEST_F(VoiceSessionTest, AJoinMadeMutedCapturesNothingAndALaterRefusalLeavesTheRowMuted)
{
    // Has to come before the first use of the shared session, which reads the stored switches as
    // it is created.
    storage().set(voicePrefsKey, prefs(true, false).dump());
    rooms().script = [](FakeMediaRoom& room) { room.microphoneRefused = true; };
    joinConnected("v1");
    auto room = rooms().last();
    // A muted join asks for the microphone to be off, which needs no capture, so the refusal
    // waiting in the room is not met yet.
    EXPECT_FALSE(voice().micBlocked.peek());
    EXPECT_EQ(room->microphoneCalls, std::vector<bool> { false });

    // Now the capture is requested and refused. The switch shows the user's wish and the row shows
    // the room's real microphone, so the two differ here: `muted` is false while the user's row
    // stays muted.
    voice().toggleMute();
    EXPECT_FALSE(voice().muted.peek());
    EXPECT_TRUE(voice().participants.peek()[0].muted) << "nothing is published";
    EXPECT_EQ(room->microphoneCalls, (std::vector<bool> { false, true }));
}

TEST_F(VoiceSessionTest, DeafenAndMuteFollowTheirTables)
{
    struct Case {
        const char* name;
        bool startMuted;
        bool startDeafened;
        std::vector<const char*> presses; // "mute" or "deafen"
        bool muted;
        bool deafened;
    };
    // Deafening also mutes and remembers the mute from before; undeafening restores it. From
    // unmuted, "deafen" gives muted and deafened, and a second "deafen" gives back neither.
    // Pressing "mute" while both are on lifts both, since an open microphone ends the deafening,
    // whereas "mute" on a session deafened but unmuted just adds the mute. In the restart row the
    // mute stays on after undeafening, so the remembered value has to agree with what was stored.
    const Case cases[] = {
        { "muted, deafen and undeafen", true, false, { "deafen", "deafen" }, true, false },
        { "unmuted, deafen and undeafen", false, false, { "deafen", "deafen" }, false, false },
        { "deafened, microphone on", false, false, { "deafen", "mute" }, false, false },
        { "microphone off keeps deafen", false, true, { "mute" }, true, true },
        { "restart muted and deafened, undeafen", true, true, { "deafen" }, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage().set(voicePrefsKey, prefs(c.startMuted, c.startDeafened).dump());
        // Separate from the shared session, because each row needs its starting switches read anew
        // from storage.
        VoiceSession session;
        session.join("v1", "Голосовой");
        auto room = rooms().last();
        ASSERT_TRUE(room);
        // Subscribed before the presses, so the existing sink has to be switched over by them; in
        // the rows that start deafened it is created silent.
        room->raise({ Kind::TrackSubscribed, { "TR_a", true } });
        for (const char* press : c.presses) {
            if (std::string(press) == "mute")
                session.toggleMute();
            else
                session.toggleDeafen();
        }
        EXPECT_EQ(session.muted.peek(), c.muted);
        EXPECT_EQ(session.deafened.peek(), c.deafened);
        // Checks the microphone itself and not just the switch: the room's state, the user's row
        // and the stored preference must agree with the table after the last press.
        EXPECT_EQ(room->local.microphoneEnabled, !c.muted);
        EXPECT_EQ(session.participants.peek()[0].muted, !room->local.microphoneEnabled);
        ASSERT_EQ(room->liveSinks().size(), 1u);
        EXPECT_EQ(room->liveSinks()[0].muted, c.deafened) << "the room's audio is audible exactly when not deafened";
        EXPECT_EQ(storedPrefs(), prefs(c.muted, c.deafened));
    }
}

TEST_F(VoiceSessionTest, TogglesWithoutARoomOnlyChangeAndStoreTheSwitches)
{
    // The same rules hold with no room: deafening mutes as well, and the unmuting below lifts
    // both, so storage ends at {false, false}. No row appears, as the list is drawn from a room.
    voice().toggleDeafen();
    EXPECT_TRUE(voice().muted.peek());
    EXPECT_TRUE(voice().deafened.peek());
    voice().toggleMute();
    EXPECT_FALSE(voice().muted.peek());
    EXPECT_FALSE(voice().deafened.peek());
    EXPECT_EQ(storedPrefs(), prefs(false, false));
    EXPECT_TRUE(voice().participants.peek().empty());
}

TEST_F(VoiceSessionTest, RemoteAudioPlaysThroughHiddenSinksThatFollowDeafen)
{
    joinConnected("v1");
    auto room = rooms().last();
    // Deafened before any track exists, so the silence has to be applied when the sink is created
    // and not just when the switch changes.
    voice().toggleDeafen();
    room->raise({ Kind::TrackSubscribed, { "TR_a", true } });
    room->raise({ Kind::TrackSubscribed, { "TR_v", false } });
    ASSERT_EQ(room->liveSinks().size(), 1u) << "only audio gets a sink";
    EXPECT_TRUE(room->liveSinks()[0].muted) << "a track subscribed while deafened plays silenced";

    voice().toggleDeafen();
    EXPECT_FALSE(room->liveSinks()[0].muted);

    // The end of the subscription must release the sink; otherwise playback would outlive the
    // track.
    room->raise({ Kind::TrackUnsubscribed, { "TR_a", true } });
    EXPECT_TRUE(room->liveSinks().empty());
}

TEST_F(VoiceSessionTest, TheParticipantListIsRebuiltFromTheRoomAfterEveryEvent)
{
    joinConnected("v1");
    auto room = rooms().last();
    // The user's row takes its mute from the room's microphone flag: enabled gives muted = false,
    // whatever the switch says.
    room->local = { "u-me", "Я", true, true };
    // The three remotes cover the mute rule: no microphone published, subscribed and muted, muted
    // but not subscribed. Just the middle one counts as muted. The empty name of "u-b" falls back
    // to the identity.
    room->remotes = {
        { "u-a", "Анна", false, std::nullopt },
        { "u-b", "", true, RemoteMicrophone { true, true } },
        { "u-c", "Вера", false, RemoteMicrophone { false, true } },
    };
    for (Kind kind : { Kind::ParticipantConnected, Kind::ParticipantDisconnected, Kind::TrackMuted, Kind::TrackUnmuted,
             Kind::ActiveSpeakersChanged }) {
        // Emptied before each event, so the list left by the previous kind cannot make this one
        // pass. The rebuilt list starts with the user, followed by the remotes in the room's
        // order.
        voice().participants.set({});
        room->raise(kind);
        EXPECT_EQ(voice().participants.peek(), (std::vector<VoiceParticipant> {
                                                   { "u-me", "Я", true, false },
                                                   { "u-a", "Анна", false, false },  // nothing published
                                                   { "u-b", "u-b", true, true },     // subscribed and muted
                                                   { "u-c", "Вера", false, false },  // muted but not subscribed
                                               }));
    }
}

TEST_F(VoiceSessionTest, TheRoomsOwnStateChangesDriveTheStatus)
{
    openLink();
    joinConnected("v1", "Голосовой");
    auto room = rooms().last();
    room->changeState(MediaConnectionState::Reconnecting);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Reconnecting);
    // Both kinds of reconnecting show as the one status, so moving between them changes nothing
    // for views.
    room->changeState(MediaConnectionState::SignalReconnecting);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Reconnecting);
    room->changeState(MediaConnectionState::Connected);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connected);

    // The client gave up: back to idle, nothing emitted, the caption kept.
    room->raise({ Kind::TrackSubscribed, { "TR_a", true } });
    // Here the room ends by itself, not through `leave`: the session drops it and its sinks but
    // sends no voice:leave, which is why the message list still holds just the join.
    room->raise(Kind::Disconnected);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().channelId.peek(), std::nullopt);
    EXPECT_TRUE(voice().participants.peek().empty());
    EXPECT_EQ(voice().channelName.peek(), "Голосовой");
    EXPECT_TRUE(room->liveSinks().empty());
    EXPECT_EQ(sent(), std::vector<Sent> { voiceJoin("v1") });

    // A room let go of has no say any more.
    room->changeState(MediaConnectionState::Connected);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
}

TEST_F(VoiceSessionTest, ALeaveWhileConnectingEndsThatJoin)
{
    openLink();
    rooms().script = [](FakeMediaRoom& room) { room.holdConnect = true; };
    Future<Done> join = voice().join("v1", "Голосовой");
    // In this fake the disconnect also settles the pending connect, so the join finishes inside
    // the leave. A voice:leave goes out although no voice:join did, because the channel is already
    // set while connecting.
    voice().leave();
    EXPECT_TRUE(join.isReady());
    EXPECT_EQ(rooms().last()->disconnectCalls, 1);
    EXPECT_EQ(voice().channelId.peek(), std::nullopt);
    EXPECT_EQ(rooms().last()->microphoneCalls, std::vector<bool> {}) << "the abandoned room never captures";
    EXPECT_EQ(sent(), std::vector<Sent> { voiceLeave("v1") });
}

TEST_F(VoiceSessionTest, ALeaveWhileTheGrantIsOnItsWayCallsTheJoinOff)
{
    openLink();
    // Keeps the token request unanswered, which stops the join before there is a room to
    // disconnect. The leave then has nothing to close and the join must notice by itself that it
    // was called off.
    holdTokens = true;
    Future<Done> join = voice().join("v1", "Голосовой");
    ASSERT_EQ(voice().status.peek(), VoiceStatus::Connecting);
    voice().leave();
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);

    // The grant comes after all: nothing is made of it.
    ASSERT_TRUE(page.platform.http.respondNext(200, tokenBody));
    EXPECT_TRUE(join.isReady());
    EXPECT_TRUE(rooms().rooms.empty()) << "no room is made for a join called off";
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().channelId.peek(), std::nullopt);
    EXPECT_EQ(voice().error.peek(), std::nullopt);
    EXPECT_EQ(sent(), std::vector<Sent> { voiceLeave("v1") }) << "no voice:join";
}

TEST_F(VoiceSessionTest, ALeaveWhileTheRoomConnectsEndsInIdleHoweverLateTheAttemptSettles)
{
    struct Case {
        const char* name;
        std::optional<MediaError> outcome; // how the abandoned attempt settles after the leave
    };
    const Case cases[] = {
        { "fails late", MediaError { 1, "Client initiated disconnect" } },
        { "gets through late", std::nullopt },
    };
    openLink();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rooms().script = [](FakeMediaRoom& room) {
            room.holdConnect = true;
            // The disconnect leaves the connect attempt pending, so it settles after the session
            // is already idle, at a moment the test picks.
            room.disconnectSettlesConnect = false;
        };
        Future<Done> join = voice().join("v1", "Голосовой");
        auto room = rooms().last();
        ASSERT_TRUE(room);
        voice().leave();
        EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
        EXPECT_EQ(room->disconnectCalls, 1);

        // An empty outcome means the connect succeeded. The failing row must not turn the idle
        // status into an error; the succeeding row must disconnect the room once more, since the
        // disconnect made by the leave came before there was a connection.
        room->finishConnect(c.outcome);
        EXPECT_TRUE(join.isReady());
        EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle) << "not \"error\": the user left";
        EXPECT_EQ(voice().error.peek(), std::nullopt);
        EXPECT_EQ(voice().channelId.peek(), std::nullopt);
        EXPECT_TRUE(voice().participants.peek().empty());
        EXPECT_FALSE(room->connected) << "a room that got through is left again";
        EXPECT_FALSE(room->local.microphoneEnabled);
        EXPECT_EQ(room->microphoneCalls, std::vector<bool> {}) << "the abandoned room never captures";
        // Nothing of it plays.
        room->raise({ Kind::TrackSubscribed, { "TR_a", true } });
        EXPECT_TRUE(room->liveSinks().empty());
        room->changeState(MediaConnectionState::Connected);
        EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    }
    EXPECT_EQ(sent(), (std::vector<Sent> { voiceLeave("v1"), voiceLeave("v1") })) << "no voice:join";

    // The next join starts clean.
    rooms().script = nullptr;
    joinConnected("v2");
    EXPECT_EQ(voice().error.peek(), std::nullopt);
}

TEST_F(VoiceSessionTest, ALeaveCallsOffAJoinStillWaitingForItsTurn)
{
    openLink();
    rooms().script = [](FakeMediaRoom& room) { room.holdConnect = true; };
    Future<Done> first = voice().join("v1", "Первый");
    Future<Done> second = voice().join("v2", "Второй");
    // Both joins remember the number of leaves made when they were requested. If that was 0, this
    // leave makes it 1 and both see the difference: the first stops at its connect, the second
    // when its turn comes, before asking for a grant.
    voice().leave();
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
    EXPECT_EQ(rooms().rooms.size(), 1u) << "the second join never ran";
    EXPECT_EQ(tokenRequests.size(), 1u);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().error.peek(), std::nullopt);

    // A join asked for after the leave runs.
    rooms().script = nullptr;
    // This join remembers the count after the leave, so it is not called off by it.
    joinConnected("v3");
    EXPECT_EQ(voice().channelId.peek(), "v3");
}

TEST_F(VoiceSessionTest, TheSwitchesWhileTheRoomConnectsOnlyChangeThePreferenceAppliedOnceConnected)
{
    storage().set(voicePrefsKey, prefs(false, false).dump());
    rooms().script = [](FakeMediaRoom& room) {
        room.holdConnect = true;
        // The client knows nobody, the user included, before the room is connected.
        room.local = { "", "", false, false };
    };
    voice().join("v1", "Голосовой");
    auto room = rooms().last();
    ASSERT_TRUE(room);

    // Three presses follow during the connect: muted, then deafened with the mute remembered, then
    // undeafened back to muted. Storage follows each press while the room gets no microphone call.
    voice().toggleMute();
    EXPECT_TRUE(voice().muted.peek());
    EXPECT_EQ(storedPrefs(), prefs(true, false));
    voice().toggleDeafen();
    EXPECT_TRUE(voice().deafened.peek());
    EXPECT_EQ(storedPrefs(), prefs(true, true));
    voice().toggleDeafen();
    EXPECT_EQ(storedPrefs(), prefs(true, false));
    EXPECT_TRUE(voice().participants.peek().empty()) << "no row for a participant nobody knows yet";
    EXPECT_EQ(room->microphoneCalls, std::vector<bool> {}) << "the microphone waits for the room";
    // Even an event from the room itself must not build the list before the room is ready; the
    // local participant still has an empty identity.
    room->raise(Kind::ParticipantConnected);
    EXPECT_TRUE(voice().participants.peek().empty());

    // The identities become known just before the connect settles, as the list is first built from
    // them afterwards.
    room->local = { "u-anna", "Анна", false, false };
    room->remotes = { { "u-boris", "", false, std::nullopt } };
    room->finishConnect();
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connected);
    // One call with the final choice, not a replay of the presses made while connecting.
    EXPECT_EQ(room->microphoneCalls, std::vector<bool> { false }) << "the stored choice, applied once connected";
    EXPECT_EQ(voice().participants.peek(), (std::vector<VoiceParticipant> {
                                               { "u-anna", "Анна", false, true },
                                               { "u-boris", "u-boris", false, false },
                                           }));

    // Connected, the switches reach the microphone again.
    voice().toggleMute();
    EXPECT_EQ(room->microphoneCalls, (std::vector<bool> { false, true }));
    EXPECT_FALSE(voice().participants.peek()[0].muted);
}

TEST_F(VoiceSessionTest, AParticipantTheRoomReportsWithoutIdentityGetsNoRow)
{
    joinConnected("v1");
    auto room = rooms().last();
    // The participant without an identity is skipped and the rest keep their places; identities
    // are what tell the rows apart, so an empty one cannot stand for anybody.
    room->remotes = { { "", "", false, std::nullopt }, { "u-vera", "Вера", false, std::nullopt } };
    room->raise(Kind::ParticipantConnected);
    EXPECT_EQ(voice().participants.peek(), (std::vector<VoiceParticipant> {
                                               { "me", "Я", false, false },
                                               { "u-vera", "Вера", false, false },
                                           }));
}

TEST_F(VoiceSessionTest, AFailedJoinRemembersWhereItWasAskedForUntilDismissed)
{
    tokenStatus = 403;
    tokenBody = R"({"code":"NOT_A_MEMBER"})";
    voice().join("v1", "boris", VoiceJoinOrigin::CallButton);
    ASSERT_EQ(voice().status.peek(), VoiceStatus::Error);
    // Kept through the failure even though `channelId` is null by now, so the place that asked can
    // recognise the failure as its own.
    EXPECT_EQ(voice().joinRequest.peek(), (VoiceJoinRequest { "v1", VoiceJoinOrigin::CallButton }));

    voice().dismissError();
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().error.peek(), std::nullopt);
    EXPECT_EQ(voice().joinRequest.peek(), std::nullopt);
    // Dismissing clears the caption too, unlike the failure itself, which keeps it so that the
    // error can still name the room.
    EXPECT_EQ(voice().channelName.peek(), "");
    EXPECT_TRUE(sent().empty());

    // Other joins are asked for from elsewhere; outside "error" there is nothing to dismiss.
    tokenStatus = 200;
    tokenBody = R"({"url":"wss://media.example","token":"grant-1"})";
    joinConnected("v2");
    EXPECT_EQ(voice().joinRequest.peek(), (VoiceJoinRequest { "v2", VoiceJoinOrigin::Elsewhere }));
    // Called while connected, it must not reset a live session to idle.
    voice().dismissError();
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connected);
    voice().leave();
    EXPECT_EQ(voice().joinRequest.peek(), std::nullopt);
}

TEST_F(VoiceSessionTest, AFailedLeaveInsideAJoinDoesNotStopLaterJoins)
{
    openLink();
    // The script applies to each room created below, so leaving "v1" and leaving "v2" both fail
    // inside the join that follows.
    rooms().script = [](FakeMediaRoom& room) { room.disconnectFails = true; };
    joinConnected("v1");
    // A failure passed along the chain of joins would stop the third one. Both have to complete,
    // and the voice:leave messages go out in spite of the failed disconnects.
    Future<Done> second = voice().join("v2", "Второй");
    Future<Done> third = voice().join("v3", "Третий");
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(third.isReady());
    EXPECT_EQ(voice().channelId.peek(), "v3");
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Connected);
    EXPECT_EQ(sent(), (std::vector<Sent> { voiceJoin("v1"), voiceLeave("v1"), voiceJoin("v2"), voiceLeave("v2"), voiceJoin("v3") }));
}

TEST_F(VoiceSessionTest, OccupancyIsStoredAsTheServiceSendsIt)
{
    voice().setSnapshot({ { "v1", { "a", "b" } } });
    // Replaces one channel and leaves the others alone. An empty list keeps its key, so "v1" stays
    // in the map with nobody in it; a snapshot replaces the whole map, which is how "v2"
    // disappears at the end.
    voice().setOccupants("v2", { "c" });
    EXPECT_EQ(voice().roomOccupants.peek(), (OccupancyMap { { "v1", { "a", "b" } }, { "v2", { "c" } } }));
    voice().setOccupants("v1", {});
    EXPECT_EQ(voice().roomOccupants.peek(), (OccupancyMap { { "v1", {} }, { "v2", { "c" } } }));
    voice().setSnapshot({ { "v1", { "b" } } });
    EXPECT_EQ(voice().roomOccupants.peek(), (OccupancyMap { { "v1", { "b" } } }));
}

TEST_F(VoiceSessionTest, TheRoomIsAnnouncedAgainAfterTheLinkComesBackOnlyWhileInIt)
{
    openLink();
    // With no room there is nothing to announce, so the call is harmless after any reconnect of
    // the link.
    voice().announceAfterReconnect();
    EXPECT_TRUE(sent().empty());
    joinConnected("v1");
    // The media room and the realtime link reconnect independently. A room in Reconnecting still
    // counts as the user's seat, so it is announced a second time without a voice:leave in
    // between.
    rooms().last()->changeState(MediaConnectionState::Reconnecting);
    voice().announceAfterReconnect();
    EXPECT_EQ(sent(), (std::vector<Sent> { voiceJoin("v1"), voiceJoin("v1") }));
}

TEST_F(VoiceSessionTest, EndingASignedInPeriodCallsOffAJoinUnderWayAndForgetsAFailedOne)
{
    openLink();
    // The grant is on its way when the period ends.
    holdTokens = true;
    voice().join("v1", "Голосовой");
    // The period ends while the grant is pending; ending it has to call off the join just as
    // `leave` does, or the answer delivered next would open a room for a signed-out user.
    voice().endPeriod();
    ASSERT_TRUE(page.platform.http.respondNext(200, tokenBody));
    EXPECT_TRUE(rooms().rooms.empty());
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    holdTokens = false;

    // The room is connecting when the period ends, and gets through afterwards.
    rooms().script = [](FakeMediaRoom& room) {
        room.holdConnect = true;
        // The connect outlives the disconnect, so it can succeed after the period has ended; the
        // room must then be closed again without its microphone having been opened.
        room.disconnectSettlesConnect = false;
    };
    voice().join("v1", "Голосовой");
    auto room = rooms().last();
    voice().endPeriod();
    room->finishConnect();
    EXPECT_FALSE(room->connected);
    EXPECT_FALSE(room->local.microphoneEnabled);
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().error.peek(), std::nullopt);
    // One voice:leave for each of the two joins called off, and no voice:join for either.
    EXPECT_EQ(sent(), (std::vector<Sent> { voiceLeave("v1"), voiceLeave("v1") }));

    // The last join failed: the next person sees no trace of it.
    rooms().script = nullptr;
    tokenStatus = 403;
    tokenBody = R"({"code":"NOT_A_MEMBER"})";
    voice().join("v2", "boris", VoiceJoinOrigin::CallButton);
    ASSERT_EQ(voice().status.peek(), VoiceStatus::Error);
    // Goes further than `leave`, which keeps the error: status, error and the remembered request
    // are all reset.
    voice().endPeriod();
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().error.peek(), std::nullopt);
    EXPECT_EQ(voice().joinRequest.peek(), std::nullopt);
}

TEST_F(VoiceSessionTest, EndingASignedInPeriodLeavesTheRoomAndForgetsOccupancyButKeepsTheSwitches)
{
    joinConnected("v1");
    // Deafening mutes as well, so the stored pair is {true, true}, and that pair must survive the
    // end of the period.
    voice().toggleDeafen();
    voice().setSnapshot({ { "v1", { "me" } } });
    auto room = rooms().last();
    room->raise({ Kind::TrackSubscribed, { "TR_a", true } });

    // Has to undo what the room holds (connection, microphone, sinks) and what the service
    // reported (occupancy), while both switches and their stored copy stay as they were.
    voice().endPeriod();
    EXPECT_EQ(room->disconnectCalls, 1);
    EXPECT_FALSE(room->local.microphoneEnabled);
    EXPECT_TRUE(room->liveSinks().empty());
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_TRUE(voice().roomOccupants.peek().empty());
    EXPECT_TRUE(voice().deafened.peek());
    EXPECT_EQ(storedPrefs(), prefs(true, true));
}

}
}
