/*
 * Drives a signed-in shell through fake HTTP, socket, media and audio layers and checks what call
 * and voice traffic does to the screen, the voice session and the call store. A test signs in,
 * then feeds frames in with deliver() or clicks in the document, and reads the outcome from the
 * document, the session's values and the frames the fake sockets recorded. Voice tokens are
 * answered at once by default, so a join is complete when the call that started it returns; tests
 * that need to look halfway take that responder away first. Session and store outlive a single
 * test, so the fixture's destructor has to empty them.
 */
#include "shell/tests/SignedInShell.h"
#include "voice/CallStore.h"
#include "voice/VoiceSession.h"

namespace tovik {

namespace {

using dom::MemoryDocument;
using testing::answerTo;

// A whole frame as it arrives, with the same 42 prefix that sentEvents() strips from outgoing
// ones. The channelId is what a later call:cancelled has to name to take this offer down.
const char* const borisCall = R"(42["call:incoming",{"channelId":"dm-1","from":{"id":"u-boris","username":"boris","displayName":"boris","avatarUrl":null,"statusText":null}}])";

// The shell's realtime rows for calls and voice rooms, and what the end of a signed-in period
// takes down, against the process-wide voice session and call store.
class CallWiringTest : public testing::SignedInShell {
protected:
    CallWiringTest()
    {
        // Answers the token request inside the send itself. That is why tests can expect Connected
        // on the line after join() without answering anything.
        fake.http.responder = [](const HttpRequest& request) -> std::optional<Result<HttpAnswer, TransportError>> {
            if (request.url.ends_with("/voice/token"))
                return Result<HttpAnswer, TransportError>(HttpAnswer { 200, R"({"url":"wss://media","token":"t"})" });
            // A request that gets no answer here stays pending until the test answers it by path,
            // as signInWithFriends() does with /friends.
            return std::nullopt;
        };
    }
    ~CallWiringTest() override
    {
        // The shell and the link go first, so that the resets below run with no view left to react
        // to them.
        shell.reset();
        closeRealtimeLink();
        // The stores live for the whole test program: leave them as a fresh process has them.
        voiceSession().endPeriod();
        callStore().endPeriod();
        // Lets timers still waiting from the test run out while the fakes they belong to exist.
        // Ten seconds is longer than the waits tested here; the decline notice, for one, takes
        // four.
        fake.timers.advance(10'000);
    }

    // Collects the events sent on all sockets, oldest socket first, so after a reconnection the
    // frames of the dropped socket are still in the list. The prefix is cut off:
    // 42["voice:join",{...}] comes back as ["voice:join",{...}].
    std::vector<std::string> sentEvents()
    {
        std::vector<std::string> events;
        for (const auto& peer : fake.webSockets.peers) {
            for (const std::string& frame : peer->sent) {
                // With 0 as the start position rfind can match only at the beginning, which makes
                // this a prefix test. Frames that carry no event are skipped.
                if (frame.rfind("42[", 0) == 0)
                    events.push_back(frame.substr(2));
            }
        }
        return events;
    }
    // Gives nullopt when no notice is on screen, so a comparison with a text fails cleanly instead
    // of reading a missing node.
    std::optional<std::string> notice()
    {
        auto node = doc.findByClass("decline-notice");
        return node ? std::optional(MemoryDocument::textOf(node)) : std::nullopt;
    }
};

TEST_F(CallWiringTest, IncomingAndCancelledCallsShowAndRemoveTheCardOverTheLayout)
{
    signIn();
    deliver(borisCall);
    ASSERT_TRUE(doc.findByClass("call-overlay"));
    EXPECT_TRUE(doc.findByText("boris"));
    // Both sounds of the ring are scheduled by the time deliver() returns; no fake time has passed
    // yet.
    EXPECT_EQ(fake.audioOutput.scheduled.size(), 2u);

    // A cancellation counts only for the channel that is ringing. The one for dm-2 must leave the
    // dm-1 card standing, or another caller's hang-up would silence this call.
    deliver(R"(42["call:cancelled",{"channelId":"dm-2"}])");
    EXPECT_TRUE(doc.findByClass("call-overlay"));
    deliver(R"(42["call:cancelled",{"channelId":"dm-1"}])");
    EXPECT_FALSE(doc.findByClass("call-overlay"));
    EXPECT_FALSE(callStore().ringing());
}

TEST_F(CallWiringTest, ADeclineShowsTheNoticeLeavesTheRoomAndTheFirstClearingWins)
{
    signIn();
    voiceSession().join("dm-1", "boris");
    ASSERT_EQ(voiceSession().status.peek(), VoiceStatus::Connected);

    // The decline names a person but no channel. The room to leave is therefore the one the
    // session is in, which is where the dm-1 in the expected voice:leave comes from.
    deliver(R"(42["call:declined",{"by":"boris"}])");
    EXPECT_EQ(notice(), "boris отклонил звонок");
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(fake.mediaRooms.last()->disconnectCalls, 1);
    EXPECT_EQ(sentEvents().back(), R"(["voice:leave",{"channelId":"dm-1"}])");

    // The first notice appears at 0 ms and the second replaces its text at 1000 ms without
    // starting a new wait. At 1000 + 2999 = 3999 ms the notice is still there, and at 4000 ms the
    // first clearing removes it, only 3000 ms after the second decline.
    fake.timers.advance(1000);
    deliver(R"(42["call:declined",{"by":"vera"}])");
    EXPECT_EQ(notice(), "vera отклонил звонок");
    fake.timers.advance(2999);
    EXPECT_TRUE(notice());
    fake.timers.advance(1);
    EXPECT_FALSE(notice()) << "the first decline's clearing also removes the second notice";
}

TEST_F(CallWiringTest, OccupancyFollowsSnapshotsAndParticipantUpdates)
{
    signIn();
    deliver(R"(42["voice:snapshot",{"v1":["u1","u2"]}])");
    // An update for one channel is merged into the map: v2 is added and the v1 entry from the
    // snapshot stays.
    deliver(R"(42["voice:participants",{"channelId":"v2","participants":["u3"]}])");
    EXPECT_EQ(voiceSession().roomOccupants.peek(), (OccupancyMap { { "v1", { "u1", "u2" } }, { "v2", { "u3" } } }));
    deliver(R"(42["voice:participants",{"channelId":"v2","participants":"bad"}])");
    // A snapshot replaces the whole map. v2 is absent from it and disappears, and v1 loses u1. The
    // update just before, whose participants are a string and not a list, is survived without a
    // trace in the result.
    deliver(R"(42["voice:snapshot",{"v1":["u2"]}])");
    EXPECT_EQ(voiceSession().roomOccupants.peek(), (OccupancyMap { { "v1", { "u2" } } }));
}

TEST_F(CallWiringTest, AfterAnOutageTheRoomTheUserStillSitsInIsAnnouncedAgain)
{
    signIn();
    voiceSession().join("v1", "Голосовой");
    const std::string join = R"(["voice:join",{"channelId":"v1"}])";
    EXPECT_EQ(sentEvents(), std::vector<std::string> { join });

    // Losing the realtime socket does not end the voice session. The user stays in the room, so
    // the new connection has to announce it again without another join() from the test.
    fake.webSockets.last()->drop();
    fake.timers.advance(1500); // the first reconnection waits at most 1500 ms
    ASSERT_EQ(fake.webSockets.peers.size(), 2u);
    acceptSocket();
    // sentEvents() covers both sockets, so two equal joins mean one on each connection. A single
    // one would mean the new connection was never told about the room.
    EXPECT_EQ(sentEvents(), (std::vector<std::string> { join, join }));
}

// boris's direct-message space has a voice channel; vera's (an older one) has only text.
const char* const friendsJson = R"([{"id":"u-boris","username":"boris","displayName":"boris","avatarUrl":null,"statusText":null},)"
                                R"({"id":"u-vera","username":"vera","displayName":"Вера","avatarUrl":null,"statusText":null}])";
// The spaces have empty names and list u1 beside the friend, so it is the other member that ties a
// space to a friend's row. Only dm-b has a channel of type VOICE, which is what the header button
// needs.
const char* const spacesJson = R"([{"id":"dm-b","name":"","isDm":true,"members":[{"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null},)"
                               R"({"id":"u-boris","username":"boris","displayName":"boris","avatarUrl":null,"statusText":null}],)"
                               R"("channels":[{"id":"dm-b-text","name":"general","type":"TEXT"},{"id":"dm-b-voice","name":"voice","type":"VOICE"}]},)"
                               R"({"id":"dm-v","name":"","isDm":true,"members":[{"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null},)"
                               R"({"id":"u-vera","username":"vera","displayName":"Вера","avatarUrl":null,"statusText":null}],)"
                               R"("channels":[{"id":"dm-v-text","name":"general","type":"TEXT"}]}])";

// Covers the call button in the header of an open conversation and the places where a failed call
// is told. The helpers look their elements up afresh on each use, so a check after a redraw does
// not read an old node.
class HeaderCallTest : public CallWiringTest {
protected:
    // Signed in, with the friends and their direct-message spaces loaded.
    void signInWithFriends()
    {
        signIn();
        // Signing in has already sent these three requests; here they get their answers. A failed
        // ASSERT in this helper leaves the helper but not the test that called it, so later
        // failures in the same test may only be consequences.
        ASSERT_TRUE(answerTo(fake.http, "/friends", 200, friendsJson));
        ASSERT_TRUE(answerTo(fake.http, "/friends/requests", 200, R"({"incoming":[],"outgoing":[]})"));
        ASSERT_TRUE(answerTo(fake.http, "/spaces", 200, spacesJson));
    }
    // The text with the name lies two levels inside the row that takes the click. The name is the
    // displayName, so vera's row is found as "Вера".
    dom::Node friendRow(const std::string& name) { return MemoryDocument::parentOf(MemoryDocument::parentOf(doc.getByText(name))); }
    dom::Node button() { return doc.getByClass("call-button"); }
    // Text of the failure beside the call button, or nullopt when there is none. panelError()
    // reads the voice panel instead, and the tests rely on the two being able to differ.
    std::optional<std::string> headerError()
    {
        auto node = doc.findByClass("call-error");
        return node ? std::optional(MemoryDocument::textOf(node)) : std::nullopt;
    }
    std::optional<std::string> panelError()
    {
        auto node = doc.findByClass("voice-panel-error");
        return node ? std::optional(MemoryDocument::textOf(node)) : std::nullopt;
    }
    // The media server does not answer: every connection attempt fails as the client reports it.
    void mediaServerAbsent()
    {
        // The script is applied to each new room, so repeated presses go on failing until a test
        // sets the script back to null.
        fake.mediaRooms.script = [](FakeMediaRoom& room) { room.connectFailure = MediaError { 1, "could not establish signal connection" }; };
    }
};

TEST_F(HeaderCallTest, TheHeaderCallButtonRingsInTheOpenConversationsVoiceChannel)
{
    signInWithFriends();

    // Her space has a text channel only, so the button is shown but disabled.
    doc.click(friendRow("Вера"));
    EXPECT_TRUE(MemoryDocument::isDisabled(button())) << "no voice channel to ring in";

    doc.click(friendRow("boris"));
    ASSERT_FALSE(MemoryDocument::isDisabled(button()));
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Голосовой звонок");

    // The press joins the conversation's voice channel under the friend's name; while the room
    // connects the button waits.
    fake.http.responder = nullptr;
    // With the responder gone the token request stays pending and the session stops in Connecting.
    // The checks up to the token's answer look at this state, which otherwise passes within the
    // click.
    doc.click(button());
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Connecting);
    EXPECT_EQ(voiceSession().channelName.peek(), "boris");
    EXPECT_TRUE(MemoryDocument::isDisabled(button()));
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Соединение...") << "not in the call before the room is up";
    EXPECT_EQ(MemoryDocument::attribute(button(), "aria-label"), "Соединение...");
    EXPECT_FALSE(MemoryDocument::hasClass(button(), "is-in-call"));
    ASSERT_TRUE(answerTo(fake.http, "/voice/token", 200, R"({"url":"wss://media","token":"t"})"));
    ASSERT_EQ(voiceSession().status.peek(), VoiceStatus::Connected);
    // The room announced is dm-b-voice, the space's voice channel, and not the space itself or its
    // text channel.
    EXPECT_EQ(sentEvents().back(), R"(["voice:join",{"channelId":"dm-b-voice"}])");
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Вы в звонке");
    EXPECT_EQ(MemoryDocument::attribute(button(), "aria-label"), "Вы в звонке");
    EXPECT_TRUE(MemoryDocument::hasClass(button(), "is-in-call"));

    // Opening another conversation does not end the call. The button's title depends on whether
    // the call belongs to the conversation on screen, so here it offers a new one.
    doc.click(friendRow("Вера"));
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Голосовой звонок") << "the call is boris's conversation's, not hers";
}

TEST_F(HeaderCallTest, AFailedCallFromTheHeaderIsToldBesideItsButtonAndPutAwayFromEitherPlace)
{
    signInWithFriends();
    mediaServerAbsent();
    doc.click(friendRow("boris"));
    EXPECT_FALSE(headerError());

    // The token is still answered at once and the room then refuses, so the whole way from the
    // press to Error happens inside this click.
    doc.click(button());
    ASSERT_EQ(voiceSession().status.peek(), VoiceStatus::Error);
    EXPECT_EQ(headerError(), "Ошибка подключения");
    EXPECT_EQ(panelError(), "Ошибка подключения");
    EXPECT_FALSE(MemoryDocument::isDisabled(button())) << "the user may try again";
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Голосовой звонок");

    // Put away in the panel: both go, the session is idle.
    doc.click(doc.getByClass("voice-panel-dismiss"));
    // Header and panel show one failure kept by the session, so putting it away in one place has
    // to clear the other as well.
    EXPECT_FALSE(headerError());
    EXPECT_FALSE(panelError());
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);

    // Put away beside the button: the same.
    doc.click(button());
    ASSERT_EQ(headerError(), "Ошибка подключения");
    doc.click(doc.getByClass("call-error-dismiss"));
    EXPECT_FALSE(headerError());
    EXPECT_FALSE(panelError());
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);

    // The failure belongs to the conversation whose button was pressed.
    doc.click(button());
    // Switching conversations hides the failure in the header without dropping it: the panel still
    // tells it, and it is back in the header when boris's conversation opens again.
    doc.click(friendRow("Вера"));
    EXPECT_FALSE(headerError());
    EXPECT_EQ(panelError(), "Ошибка подключения");
    doc.click(friendRow("boris"));
    EXPECT_EQ(headerError(), "Ошибка подключения");

    // A press that works again takes it away.
    fake.mediaRooms.script = nullptr;
    // The session is still in Error here. A new press starts over from that state without the
    // failure being put away first.
    doc.click(button());
    EXPECT_FALSE(headerError());
    EXPECT_FALSE(panelError());
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Вы в звонке");
}

TEST_F(HeaderCallTest, AJoinFromElsewhereThatFailsIsToldOnlyInThePanel)
{
    signInWithFriends();
    mediaServerAbsent();
    doc.click(friendRow("boris"));
    // As an accepted call joins: the same room, but not from this button.
    voiceSession().join("dm-b-voice", "boris");
    ASSERT_EQ(voiceSession().status.peek(), VoiceStatus::Error);
    // The channel and the name are the same as a press of the button would give. The header must
    // therefore go by where the join came from; matching the channel alone would show the failure
    // there too.
    EXPECT_EQ(panelError(), "Ошибка подключения");
    EXPECT_FALSE(headerError());
}

TEST_F(HeaderCallTest, HangingUpWhileTheCallConnectsReturnsEverythingToIdle)
{
    signInWithFriends();
    // The attempt stays open until finishConnect(), and a disconnect does not settle it either.
    // This lets the test hang up first and deliver the result of the attempt afterwards.
    fake.mediaRooms.script = [](FakeMediaRoom& room) {
        room.holdConnect = true;
        room.disconnectSettlesConnect = false;
    };
    doc.click(friendRow("boris"));
    doc.click(button());
    // Kept before the hang-up, because the test still has to finish this room's attempt once the
    // session has let it go.
    auto room = fake.mediaRooms.last();
    ASSERT_TRUE(room);
    ASSERT_TRUE(doc.findByText("Подключение..."));

    doc.click(doc.getByTitle("Отключиться"));
    // The abandoned attempt reports its failure after the user has left. Such a late result must
    // not turn Idle into Error, or hanging up would show a connection failure nobody needs to see.
    room->finishConnect(MediaError { 1, "Client initiated disconnect" });
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);
    EXPECT_FALSE(panelError());
    EXPECT_FALSE(headerError());
    EXPECT_FALSE(doc.findByClass("voice-panel"));
    EXPECT_FALSE(doc.findByText("Ошибка подключения"));
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Голосовой звонок");
    EXPECT_FALSE(MemoryDocument::isDisabled(button()));
}

TEST_F(HeaderCallTest, SigningOutWhileACallConnectsOrAfterItFailedLeavesTheNextPersonClean)
{
    signInWithFriends();
    doc.click(friendRow("boris"));
    // The grant is still on its way when anna signs out.
    fake.http.responder = nullptr;
    doc.click(button());
    ASSERT_EQ(voiceSession().status.peek(), VoiceStatus::Connecting);
    // The sign-in screen is checked after the logout request is answered, while the token request
    // is still pending. That leaves it to arrive in a period that has already ended.
    session->logout();
    ASSERT_TRUE(answerTo(fake.http, "/auth/logout", 204));
    ASSERT_TRUE(doc.findByClass("signin"));
    // The grant is good but late. The session has to notice that the join it belongs to is over
    // and drop it before a media room is created.
    ASSERT_TRUE(answerTo(fake.http, "/voice/token", 200, R"({"url":"wss://media","token":"t"})"));
    EXPECT_TRUE(fake.mediaRooms.rooms.empty()) << "no room is entered for somebody who has gone";
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voiceSession().error.peek(), std::nullopt);

    // Signed in again, a call from the header fails, and anna signs out once more.
    doc.type(doc.getByPlaceholder("Email или имя пользователя"), "anna");
    doc.type(doc.getByPlaceholder("Пароль"), "secret-1");
    doc.click(doc.getByClass("primary-button"));
    ASSERT_TRUE(answerTo(fake.http, "/auth/login", 200, std::string(R"({"accessToken":"a","refreshToken":"r","user":)") + userJson + "}"));
    acceptSocket();
    // Every load asked for so far (the older ones are dropped as out of date).
    while (answerTo(fake.http, "/friends", 200, friendsJson)) { }
    // answerTo() gives false once no request for the path is pending, which ends the loop.
    while (answerTo(fake.http, "/friends/requests", 200, R"({"incoming":[],"outgoing":[]})")) { }
    while (answerTo(fake.http, "/spaces", 200, spacesJson)) { }
    // The responder is still null from the first half, so this call needs its token answered by
    // hand before the room can fail.
    mediaServerAbsent();
    doc.click(friendRow("boris"));
    doc.click(button());
    ASSERT_TRUE(answerTo(fake.http, "/voice/token", 200, R"({"url":"wss://media","token":"t"})"));
    ASSERT_EQ(headerError(), "Ошибка подключения");
    session->logout();
    ASSERT_TRUE(answerTo(fake.http, "/auth/logout", 204));
    // Signing out has to clear a failed join as well as a running one. All three values are looked
    // at because the session is shared by the process and a leftover would be shown to whoever
    // signs in next.
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voiceSession().error.peek(), std::nullopt);
    EXPECT_EQ(voiceSession().joinRequest.peek(), std::nullopt);

    // The next person sees neither the failure nor a panel.
    doc.type(doc.getByPlaceholder("Email или имя пользователя"), "vera");
    doc.type(doc.getByPlaceholder("Пароль"), "secret-1");
    doc.click(doc.getByClass("primary-button"));
    // The answer carries the same user record as before; only the typed name differs. What matters
    // is that a new signed-in period begins in the same process. The layout appears without the
    // socket having been accepted.
    ASSERT_TRUE(answerTo(fake.http, "/auth/login", 200, std::string(R"({"accessToken":"a","refreshToken":"r","user":)") + userJson + "}"));
    ASSERT_TRUE(doc.findByClass("main-layout"));
    EXPECT_FALSE(doc.findByClass("voice-panel"));
    EXPECT_FALSE(doc.findByText("Ошибка подключения"));
}

TEST_F(CallWiringTest, SigningOutLeavesTheRoomSilencesTheRingAndClearsTheOffer)
{
    signIn();
    voiceSession().join("v1", "Голосовой");
    // Held on to here so that its disconnects and microphone can still be read after the sign-out.
    auto room = fake.mediaRooms.last();
    ASSERT_TRUE(room->local.microphoneEnabled);
    // The offer for dm-1 comes while the user sits in v1, so the sign-out has both a joined room
    // and a ringing call to take down.
    deliver(borisCall);
    deliver(R"(42["voice:snapshot",{"v1":["u1"]}])");
    ASSERT_TRUE(callStore().ringing());

    session->logout();
    // The period's start also asked for the social lists: answer the sign-out itself.
    ASSERT_TRUE(answerTo(fake.http, "/auth/logout", 204));
    ASSERT_TRUE(doc.findByClass("signin"));
    EXPECT_EQ(room->disconnectCalls, 1);
    EXPECT_FALSE(room->local.microphoneEnabled) << "the microphone is off for the next person";
    EXPECT_EQ(voiceSession().status.peek(), VoiceStatus::Idle);
    EXPECT_FALSE(callStore().ringing());
    EXPECT_EQ(callStore().incoming.peek(), std::nullopt);
    EXPECT_TRUE(voiceSession().roomOccupants.peek().empty());
    // Counted after the sign-out, then compared after ten more seconds: a ring that went on
    // repeating would have scheduled further sounds by then.
    std::size_t bursts = fake.audioOutput.scheduled.size();
    fake.timers.advance(10'000);
    EXPECT_EQ(fake.audioOutput.scheduled.size(), bursts);

    // The next person signs in to a clean screen.
    doc.type(doc.getByPlaceholder("Email или имя пользователя"), "vera");
    doc.type(doc.getByPlaceholder("Пароль"), "secret-1");
    doc.click(doc.getByClass("primary-button"));
    ASSERT_TRUE(answerTo(fake.http, "/auth/login", 200, std::string(R"({"accessToken":"a","refreshToken":"r","user":)") + userJson + "}"));
    ASSERT_TRUE(doc.findByClass("main-layout"));
    EXPECT_FALSE(doc.findByClass("call-overlay"));
}

}
}
