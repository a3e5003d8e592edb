/*
 * Checks the error texts, the voice panel, the incoming call card, the decline notice and the
 * caller colours. The widget tests render once into an in-memory document, then drive the voice
 * session or the call store and read the same document again, so they also show that the widgets
 * follow state changes by themselves. Token replies and room scripts have to be set before join(),
 * which is what uses them. After that, a test moves the fake room on by hand, with
 * finishConnect(), raise() or changeState(), and looks at the document straight after each step.
 */
#include "voice/DeclineNotice.h"
#include "voice/IncomingCallCard.h"
#include "voice/VoicePanel.h"
#include "voice/tests/VoiceFixture.h"

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;
using Kind = MediaRoomEvent::Kind;

TEST(VoiceErrorText, NamesTheKnownRefusalsAndOneGenericTextForTheRest)
{
    struct Case {
        // A code is absent, a number or a string. The number 1 and the string "1" are different
        // values, and both fall to the generic text.
        std::optional<VoiceErrorCode> code;
        const char* text;
    };
    const Case cases[] = {
        { std::string("NOT_A_MEMBER"), "Нет доступа к этому каналу" },
        { std::string("CHANNEL_NOT_FOUND"), "Канал не найден" },
        { std::string("NOT_A_VOICE_CHANNEL"), "Это не голосовой канал" },
        { std::string("CONNECT_FAILED"), "Не удалось подключиться. Сервер голоса запущен?" },
        { 1, "Ошибка подключения" },
        { std::string("1"), "Ошибка подключения" },
        { std::string("SOMETHING_ELSE"), "Ошибка подключения" },
        { std::nullopt, "Ошибка подключения" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(voiceErrorText(c.code), c.text);
}

// Buttons are looked up afresh on each call, so an expectation after a click reads the button as
// it stands then, not a node kept from before.
class VoicePanelTest : public VoiceFixture {
protected:
    // Looks at the direct children of a row only. It returns a count rather than a flag, so an
    // icon drawn twice would fail the tests too.
    static int mutedIcons(const Node& row)
    {
        int count = 0;
        for (const Node& child : MemoryDocument::children(row))
            count += MemoryDocument::hasClass(child, "voice-participant-muted") ? 1 : 0;
        return count;
    }
    MemoryDocument& doc() { return page.document; }
    void showPanel()
    {
        page.show([this] { return voicePanel(voice()); });
    }
    Node micButton() { return doc().getByClass("voice-switch-microphone"); }
    Node soundButton() { return doc().getByClass("voice-switch-sound"); }
    std::string label(const Node& button) { return MemoryDocument::textOf(button); }
    // A node without a title reads as an empty string, so a missing title shows up as a plain
    // mismatch in the expectation.
    std::string title(const Node& node) { return MemoryDocument::attribute(node, "title").value_or(""); }
};

TEST_F(VoicePanelTest, IdleDrawsNothingAndAFailedJoinShowsOnlyItsText)
{
    showPanel();
    EXPECT_FALSE(doc().findByClass("voice-panel"));

    // The refusal is prepared before join(). The code in the reply body picks the text, so the
    // panel names the reason instead of showing the generic error.
    tokenStatus = 403;
    tokenBody = R"({"code":"NOT_A_MEMBER"})";
    voice().join("v1", "Голосовой");
    Node box = doc().getByClass("voice-panel-error");
    EXPECT_EQ(MemoryDocument::textOf(box), "Нет доступа к этому каналу");
    EXPECT_FALSE(doc().findByTitle("Отключиться"));

    // leave() also clears a failed join, not just a live connection: the panel with the error goes
    // away.
    voice().leave();
    EXPECT_FALSE(doc().findByClass("voice-panel"));
}

TEST_F(VoicePanelTest, TheErrorBoxClosesWithItsCloseControlAndTheSessionIsIdleAgain)
{
    showPanel();
    // The first join succeeds, so the failure below hits a session that has already been connected
    // and left. The script set after leave() affects only the second join.
    voice().join("v1", "Голосовой");
    ASSERT_EQ(voice().status.peek(), VoiceStatus::Connected);
    voice().leave();
    rooms().script = [](FakeMediaRoom& room) { room.connectFailure = MediaError { 1, "could not establish signal connection" }; };
    voice().join("v1", "Голосовой");
    Node box = doc().getByClass("voice-panel-error");
    // The room fails with the numeric code 1, which has no text of its own, so the generic one
    // appears and the message of the room is not shown. The exact match also proves that the close
    // control adds no text to the box; its name is in aria-label.
    EXPECT_EQ(MemoryDocument::textOf(box), "Ошибка подключения");
    Node close = doc().getByTitle("Закрыть");
    EXPECT_EQ(MemoryDocument::attribute(close, "aria-label"), "Закрыть");
    EXPECT_EQ(MemoryDocument::parentOf(close), box);

    doc().click(close);
    EXPECT_FALSE(doc().findByClass("voice-panel"));
    EXPECT_FALSE(doc().findByText("Ошибка подключения"));
    // Closing must reset the session as well as hide the box, or the old error would still be
    // stored.
    EXPECT_EQ(voice().status.peek(), VoiceStatus::Idle);
    EXPECT_EQ(voice().error.peek(), std::nullopt);
}

TEST_F(VoicePanelTest, LeavingWhileTheRoomConnectsClosesThePanelWithoutAnError)
{
    // holdConnect keeps the attempt pending, and with disconnectSettlesConnect off, leaving does
    // not end it. The result can then arrive after the user has left, which is the order under
    // test.
    rooms().script = [](FakeMediaRoom& room) {
        room.holdConnect = true;
        room.disconnectSettlesConnect = false;
    };
    showPanel();
    voice().join("v1", "boris");
    ASSERT_TRUE(doc().findByText("Подключение..."));
    doc().click(doc().getByTitle("Отключиться"));
    EXPECT_FALSE(doc().findByClass("voice-panel"));

    // The client reports the abandoned attempt only now.
    rooms().last()->finishConnect(MediaError { 1, "Client initiated disconnect" });
    // A late failure belongs to an attempt the user gave up, so it must neither reopen the panel
    // nor show an error.
    EXPECT_FALSE(doc().findByClass("voice-panel"));
    EXPECT_FALSE(doc().findByText("Ошибка подключения"));
}

TEST_F(VoicePanelTest, TheSwitchesWhileConnectingListNobody)
{
    rooms().script = [](FakeMediaRoom& room) {
        room.holdConnect = true;
        // Before the connection is made the local participant has no identity or name yet. Listing
        // it would draw an empty row.
        room.local = { "", "", false, false };
    };
    showPanel();
    voice().join("v1", "boris");
    doc().click(micButton());
    EXPECT_EQ(label(micButton()), "Выкл");
    doc().click(soundButton());
    EXPECT_EQ(label(soundButton()), "Тихо");
    EXPECT_TRUE(doc().allByClass("voice-participant").empty()) << "no nameless row";

    auto room = rooms().last();
    // The identity is filled in before finishConnect(), since the list is read as soon as the
    // connection is reported.
    room->local = { "u-me", "Я", false, false };
    room->finishConnect();
    std::vector<Node> rows = doc().allByClass("voice-participant");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(MemoryDocument::textOf(rows[0]), "Я");
    EXPECT_EQ(mutedIcons(rows[0]), 1) << "joined with the microphone off, as switched while connecting";
}

TEST_F(VoicePanelTest, ConnectingThenConnectedShowsTheStateTheCaptionAndWhoIsThere)
{
    rooms().script = [](FakeMediaRoom& room) {
        room.holdConnect = true;
        room.local = { "u-me", "Я", false, false };
    };
    showPanel();
    voice().join("v1", "boris");
    EXPECT_TRUE(doc().findByText("Подключение..."));
    EXPECT_TRUE(doc().findByText("boris"));
    EXPECT_TRUE(doc().findByClass("voice-panel-loader"));
    EXPECT_TRUE(MemoryDocument::hasClass(doc().getByClass("voice-panel-loader"), "spin"));
    EXPECT_FALSE(doc().findByClass("voice-panel-participants")) << "nobody listed while connecting";
    EXPECT_TRUE(doc().findByTitle("Отключиться"));
    EXPECT_TRUE(micButton()) << "the switches work while connecting";

    auto room = rooms().last();
    // Remote participants are present before the connection completes, so the first list drawn
    // already holds them: the local one first, then the two remotes in order, three rows in all.
    room->remotes = {
        { "u-anna", "anna", true, RemoteMicrophone { true, true } },
        { "u-vera", "vera", false, std::nullopt },
    };
    room->finishConnect();
    EXPECT_TRUE(doc().findByText("В голосовом канале"));
    EXPECT_FALSE(doc().findByClass("voice-panel-loader"));
    EXPECT_TRUE(doc().findByClass("voice-panel-live"));

    std::vector<Node> rows = doc().allByClass("voice-participant");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(MemoryDocument::textOf(rows[0]), "Я");
    EXPECT_FALSE(MemoryDocument::hasClass(rows[0], "is-speaking"));
    // Speaking and muted: the live dot, the strong name and the crossed-out microphone.
    EXPECT_EQ(MemoryDocument::textOf(rows[1]), "anna");
    EXPECT_TRUE(MemoryDocument::hasClass(rows[1], "is-speaking"));
    EXPECT_EQ(mutedIcons(rows[1]), 1u);
    // A participant with no microphone entry gets no crossed-out icon; only one whose microphone
    // is muted does.
    EXPECT_EQ(mutedIcons(rows[2]), 0u);

    // Rows are kept by identity while the list changes.
    room->remotes[0].speaking = false;
    // Changing the fake's data tells nobody; the event makes the panel read it again.
    room->raise(Kind::ActiveSpeakersChanged);
    std::vector<Node> after = doc().allByClass("voice-participant");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1], rows[1]);
    EXPECT_FALSE(MemoryDocument::hasClass(after[1], "is-speaking"));

    room->changeState(MediaConnectionState::Reconnecting);
    EXPECT_TRUE(doc().findByText("Переподключение..."));
    EXPECT_TRUE(doc().findByClass("voice-panel-loader"));
    // Unlike the first connection, a reconnection keeps the list on screen.
    EXPECT_EQ(doc().allByClass("voice-participant").size(), 3u);

    doc().click(doc().getByTitle("Отключиться"));
    EXPECT_FALSE(doc().findByClass("voice-panel"));
    EXPECT_EQ(room->disconnectCalls, 1);
}

TEST_F(VoicePanelTest, TheSwitchesShowAndToggleTheirState)
{
    showPanel();
    joinConnected("v1");
    // The label tells the present state, while the title tells what the next click will do, so the
    // two change in opposite directions.
    EXPECT_EQ(label(micButton()), "Микрофон");
    EXPECT_EQ(title(micButton()), "Выключить микрофон");
    EXPECT_EQ(label(soundButton()), "Звук");
    EXPECT_EQ(title(soundButton()), "Отключить звук");
    EXPECT_FALSE(MemoryDocument::hasClass(micButton(), "is-off"));

    doc().click(micButton());
    EXPECT_TRUE(voice().muted.peek());
    EXPECT_EQ(label(micButton()), "Выкл");
    EXPECT_EQ(title(micButton()), "Включить микрофон");
    EXPECT_TRUE(MemoryDocument::hasClass(micButton(), "is-off"));
    doc().click(micButton());
    EXPECT_FALSE(voice().muted.peek());

    // Deafening switches the microphone off too.
    doc().click(soundButton());
    EXPECT_EQ(label(soundButton()), "Тихо");
    EXPECT_EQ(title(soundButton()), "Включить звук");
    EXPECT_TRUE(MemoryDocument::hasClass(soundButton(), "is-off"));
    EXPECT_EQ(label(micButton()), "Выкл");
    // The microphone was on before deafening, so hearing again switches it back on.
    doc().click(soundButton());
    EXPECT_EQ(label(soundButton()), "Звук");
    EXPECT_EQ(label(micButton()), "Микрофон");
}

TEST_F(VoicePanelTest, ABlockedMicrophoneIsExplainedAndItsSwitchCannotBePressed)
{
    rooms().script = [](FakeMediaRoom& room) { room.microphoneRefused = true; };
    showPanel();
    joinConnected("v1");
    EXPECT_TRUE(doc().findByText("Микрофон недоступен — проверьте разрешения в системе"));
    EXPECT_TRUE(MemoryDocument::isDisabled(micButton()));
    EXPECT_EQ(label(micButton()), "Выкл");
    EXPECT_EQ(title(micButton()), "Включить микрофон");
    EXPECT_TRUE(MemoryDocument::hasClass(micButton(), "is-off"));
    // The click on the disabled switch must change nothing: the session stays muted.
    doc().click(micButton());
    EXPECT_TRUE(voice().muted.peek());

    // Deafening and undoing it normally restores the microphone. Here it must stay off and
    // disabled, because access was refused.
    doc().click(soundButton());
    doc().click(soundButton());
    EXPECT_TRUE(MemoryDocument::isDisabled(micButton()));
    EXPECT_EQ(label(micButton()), "Выкл");
    EXPECT_FALSE(MemoryDocument::isDisabled(soundButton()));
}

class CallLayersTest : public VoiceFixture {
protected:
    CallLayersTest() : calls(voice()) { }
    MemoryDocument& doc() { return page.document; }

    // The base fixture is built before this member and destroyed after it, so the voice session
    // given to the store outlives it.
    CallStore calls;
};

TEST_F(CallLayersTest, TheCardShowsTheCallerAndItsButtonsDeclineOrAccept)
{
    openLink();
    page.show([this] { return dom::el("div").child(incomingCallCard(calls)).child(declineNotice(calls)); });
    EXPECT_FALSE(doc().findByClass("call-overlay"));

    calls.ring("dm-1", PublicUser { "u-anna", "anna", "Анна", std::nullopt, std::nullopt });
    ASSERT_TRUE(doc().findByClass("call-overlay"));
    EXPECT_TRUE(doc().findByText("Входящий звонок"));
    EXPECT_TRUE(doc().findByText("Анна"));
    EXPECT_TRUE(doc().findByText("Tovik Audio"));
    Node initial = doc().getByClass("call-card-initial");
    // The letter comes from the display name, the colour from the last character of the id
    // "u-anna", which is a Latin "a".
    EXPECT_EQ(MemoryDocument::textOf(initial), "А");
    EXPECT_EQ(MemoryDocument::style(initial, "background"), "var(--emerald-500)") << "'a' is 97, 97 % 6 = 1";
    std::vector<Node> dots = doc().allByClass("call-card-dot");
    ASSERT_EQ(dots.size(), 5u);
    EXPECT_EQ(MemoryDocument::style(dots[4], "animation-delay"), "640ms");

    doc().click(doc().getByTitle("Отклонить"));
    EXPECT_FALSE(doc().findByClass("call-overlay"));
    // The whole list is compared, so declining must send exactly one message, carrying the channel
    // that rang.
    EXPECT_EQ(sent(), (std::vector<Sent> { Sent { "call:decline", { { "channelId", "dm-1" } } } }));

    calls.ring("dm-2", PublicUser { "u-vera", "vera", "Вера", std::string("/avatars/vera.png"), std::nullopt });
    Node img = doc().getByClass("call-card-picture");
    EXPECT_EQ(MemoryDocument::attribute(img, "src"), "/avatars/vera.png");
    EXPECT_EQ(MemoryDocument::attribute(img, "alt"), "");
    EXPECT_EQ(MemoryDocument::attribute(img, "draggable"), "false");
    doc().click(doc().getByTitle("Принять"));
    EXPECT_FALSE(doc().findByClass("call-overlay"));
    // Accepting joins the channel that rang, and the caller's display name becomes the channel
    // name.
    EXPECT_EQ(voice().channelId.peek(), "dm-2");
    EXPECT_EQ(voice().channelName.peek(), "Вера");

    calls.setDeclined("boris");
    EXPECT_EQ(MemoryDocument::textOf(doc().getByClass("decline-notice")), "boris отклонил звонок");
    // A right-to-left override in a name must not turn the fixed words round: the name stands
    // isolated in an element of its own.
    calls.setDeclined("\u202Eboris");
    Node name = MemoryDocument::children(doc().getByClass("decline-notice")).front();
    EXPECT_EQ(MemoryDocument::tagName(name), "bdi");
    // The override character stays in the name; isolation limits its effect, not removal.
    EXPECT_EQ(MemoryDocument::textOf(name), "\u202Eboris");
    calls.setDeclined(std::nullopt);
    EXPECT_FALSE(doc().findByClass("decline-notice"));
}

TEST(CallerColor, UsesTheLastUtf16CodeUnitOfTheId)
{
    EXPECT_STREQ(callerColor("user-a"), "var(--emerald-500)");  // 97 % 6 = 1
    EXPECT_STREQ(callerColor("0"), "var(--indigo-500)");        // 48 % 6 = 0
    EXPECT_STREQ(callerColor("x5"), "var(--violet-500)");       // 53 % 6 = 5
    EXPECT_STREQ(callerColor("ё"), "var(--emerald-500)");       // 1105 % 6 = 1
    EXPECT_STREQ(callerColor(""), "var(--indigo-500)");
    // The emoji is the pair 0xD83D, 0xDE00. The low half is 56832, and 56832 % 6 = 0; the high
    // half would give 55357 % 6 = 1, a different colour.
    EXPECT_STREQ(callerColor("😀"), callerColors[0xDE00 % 6]); // the low surrogate
}

}
}
