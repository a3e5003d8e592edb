/*
 * Checks the conversation view as a user meets it: the header with presence, typing and the call
 * button, the message list, and the field with its drafts. A test shows the view, plays the
 * service by answering history reads and acknowledging sends, then looks at what the fake document
 * holds. Call state comes in as functions that read fields, so setting a field is enough to change
 * the page. Time moves when a test advances the fake timers, and scrolls are counted after
 * paint(), so the order of these calls is part of what is checked.
 */
#include "chat/MessageList.h"
#include "chat/tests/ViewFixture.h"

#include <algorithm>

namespace tovik {
namespace {

using ConversationViewTest = ViewFixture;

TEST_F(ConversationViewTest, WithoutAnOpenChannelOnlyTheHintShows)
{
    show();
    EXPECT_TRUE(doc.findByText("Выберите друга или канал слева"));
    EXPECT_FALSE(doc.findByPlaceholder("Написать сообщение..."));
    EXPECT_FALSE(doc.findByClass("conversation-header"));
}

TEST_F(ConversationViewTest, TheHeaderShowsThePeersPresenceOrTypingAndExpiresBackToPresence)
{
    presence.set({ { "u2", "DND" } });
    openWithBoris();
    EXPECT_FALSE(doc.findByText("Выберите друга или канал слева"));
    EXPECT_TRUE(doc.findByText("Борис"));
    // The node is looked up once and read after every change below, so the subtitle has to be
    // updated in place.
    Node subtitle = doc.getByClass("header-subtitle");
    EXPECT_EQ(MemoryDocument::textOf(subtitle), "Не беспокоить");

    store.setTyping("u2", true);
    EXPECT_EQ(MemoryDocument::textOf(subtitle), "печатает...");
    // Somebody else typing is not the peer typing.
    store.setTyping("u3", true);
    // The clock has not moved since u2 began typing, so the notice still stands at 4999 ms and
    // goes at 5000.
    fake.timers.advance(4999);
    EXPECT_EQ(MemoryDocument::textOf(subtitle), "печатает...");
    fake.timers.advance(1);
    EXPECT_EQ(MemoryDocument::textOf(subtitle), "Не беспокоить");

    // A user missing from the presence map reads as offline.
    presence.set({});
    EXPECT_EQ(MemoryDocument::textOf(subtitle), "Offline");
    presence.set({ { "u2", "ONLINE" } });
    EXPECT_EQ(MemoryDocument::textOf(subtitle), "Online");
    presence.set({ { "u2", "IDLE" } });
    EXPECT_EQ(MemoryDocument::textOf(subtitle), "Не на месте");
}

TEST_F(ConversationViewTest, AGroupChannelShowsItsNameAndNoSubtitle)
{
    ConversationInputs inputs;
    inputs.channelName = [] { return std::string("канал"); };
    show(std::move(inputs));
    openAndLoad("c1");
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("header-name")), "#канал");
    // The name stands isolated, so that direction marks in it cannot move the "#".
    std::vector<Node> parts = MemoryDocument::children(doc.getByClass("header-name"));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(MemoryDocument::tagName(parts[1]), "bdi");
    EXPECT_EQ(MemoryDocument::textOf(parts[1]), "канал");
    EXPECT_FALSE(doc.findByClass("header-subtitle"));
    // Typing is shown in the header for a direct conversation's peer; in a group channel the same
    // store change leaves the header as it is.
    store.setTyping("u2", true);
    EXPECT_FALSE(doc.findByText("печатает..."));
}

TEST_F(ConversationViewTest, TheCallButtonIsDisabledUntilAVoiceSessionIsHandedIn)
{
    // Nothing is handed in for the call here, which leaves the button disabled even with a channel
    // open.
    show();
    openAndLoad("c1");
    Node call = doc.getByTitle("Голосовой звонок");
    EXPECT_TRUE(MemoryDocument::isDisabled(call));
    // The placeholders are there and do nothing.
    for (const char* title : { "Видеозвонок — будет позже", "Демонстрация экрана — Фаза 4", "Ещё" })
        doc.click(doc.getByTitle(title));
    // The first view goes before the second is shown, so that the lookup by title below finds the
    // new button. The store keeps c1 open, so the second view needs no new history read.
    view.reset();

    // The inputs read these fields when called, so a later set() reaches the view without showing
    // it again.
    Field<bool> available { false };
    Field<CallPhase> phase { CallPhase::Idle };
    int presses = 0;
    ConversationInputs inputs;
    inputs.call.available = [&] { return available.get(); };
    inputs.call.phase = [&] { return phase.get(); };
    inputs.call.start = [&] { ++presses; };
    show(std::move(inputs));
    // The earlier node belonged to the view that was dropped, so the button is looked up again.
    call = doc.getByTitle("Голосовой звонок");
    EXPECT_TRUE(MemoryDocument::isDisabled(call));
    available.set(true);
    doc.click(call);
    // The view calls start once for the click and keeps no phase of its own: the label changes
    // only when the phase field does.
    EXPECT_EQ(presses, 1);
    phase.set(CallPhase::InCall);
    EXPECT_EQ(MemoryDocument::attribute(call, "title"), "Вы в звонке");
    EXPECT_EQ(MemoryDocument::attribute(call, "aria-label"), "Вы в звонке");
    EXPECT_TRUE(MemoryDocument::hasClass(call, "is-in-call"));
}

TEST_F(ConversationViewTest, TheCallButtonSaysItIsConnectingUntilTheRoomIsUp)
{
    // The phase decides the label and the class by itself here: available stays false throughout
    // the test.
    Field<CallPhase> phase { CallPhase::Connecting };
    ConversationInputs inputs;
    inputs.call.available = [] { return false; };
    inputs.call.phase = [&] { return phase.get(); };
    show(std::move(inputs));
    openAndLoad("c1");
    Node call = doc.getByClass("call-button");
    EXPECT_EQ(MemoryDocument::attribute(call, "title"), "Соединение...");
    EXPECT_EQ(MemoryDocument::attribute(call, "aria-label"), "Соединение...");
    EXPECT_TRUE(MemoryDocument::hasClass(call, "is-connecting"));
    EXPECT_FALSE(MemoryDocument::hasClass(call, "is-in-call")) << "not in the online colour before it is so";

    phase.set(CallPhase::InCall);
    EXPECT_EQ(MemoryDocument::attribute(call, "title"), "Вы в звонке");
    EXPECT_FALSE(MemoryDocument::hasClass(call, "is-connecting"));
    EXPECT_TRUE(MemoryDocument::hasClass(call, "is-in-call"));

    // Leaving the call brings back the idle title, and neither state class is left behind.
    phase.set(CallPhase::Idle);
    EXPECT_EQ(MemoryDocument::attribute(call, "title"), "Голосовой звонок");
    EXPECT_FALSE(MemoryDocument::hasClass(call, "is-in-call"));
}

TEST_F(ConversationViewTest, AFailedCallStandsBesideTheCallButtonUntilPutAway)
{
    // The error belongs to the caller. The view shows what error() returns and reports the press
    // through dismissError, which here empties the field; that is what takes the box away.
    Field<std::optional<std::string>> error;
    int dismissals = 0;
    ConversationInputs inputs;
    inputs.call.available = [] { return true; };
    inputs.call.error = [&] { return error.get(); };
    inputs.call.dismissError = [&] {
        ++dismissals;
        error.set(std::nullopt);
    };
    show(std::move(inputs));
    openAndLoad("c1");
    EXPECT_FALSE(doc.findByClass("call-error"));

    error.set(std::string("Ошибка подключения"));
    Node box = doc.getByClass("call-error");
    EXPECT_EQ(MemoryDocument::textOf(box), "Ошибка подключения");
    EXPECT_EQ(MemoryDocument::attribute(box, "role"), "alert");
    EXPECT_EQ(MemoryDocument::attribute(doc.getByClass("call-error-text"), "title"), "Ошибка подключения");
    // It stands right before the call button, in the header's actions: no element between them.
    std::vector<Node> actions = MemoryDocument::children(doc.getByClass("header-actions"));
    // Compares positions among the siblings: the error has to come first, and whatever lies
    // between it and the button must have an empty tag name, so not be an element.
    auto at = std::find(actions.begin(), actions.end(), box);
    auto button = std::find(actions.begin(), actions.end(), doc.getByClass("call-button"));
    ASSERT_NE(at, actions.end());
    ASSERT_NE(button, actions.end());
    ASSERT_LT(at, button);
    for (auto between = at + 1; between != button; ++between)
        EXPECT_EQ(MemoryDocument::tagName(*between), "") << "only the region's place mark";

    Node close = doc.getByClass("call-error-dismiss");
    EXPECT_EQ(MemoryDocument::attribute(close, "aria-label"), "Закрыть");
    EXPECT_EQ(MemoryDocument::attribute(close, "title"), "Закрыть");
    doc.click(close);
    EXPECT_EQ(dismissals, 1);
    // The box goes with the field's value, while the call button beside it stays.
    EXPECT_FALSE(doc.findByClass("call-error"));
    EXPECT_TRUE(doc.findByClass("call-button"));
}

TEST_F(ConversationViewTest, TheListShowsLoadingThenEmptyThenBubblesAndScrollsOnlyWhenTheCountChanges)
{
    show();
    connect();
    // The history read is left unanswered at first, which holds the list in its loading state
    // until answerHistory() settles it.
    store.openChannel("c1");
    EXPECT_TRUE(doc.findByText("Загрузка..."));
    answerHistory("c1", json::array());
    EXPECT_FALSE(doc.findByText("Загрузка..."));
    EXPECT_TRUE(doc.findByText("Сообщений пока нет — напишите первое"));
    Node end = doc.getByClass("message-list-end");
    // The document records each scroll of the end node together with whether it was smooth, so the
    // size counts scrolls and the last entry tells a glide from a jump.
    auto scrolls = [&] { return MemoryDocument::scrolledIntoView(end).size(); };
    // Loading may have scrolled already, so later counts are taken relative to this one.
    std::size_t before = scrolls();

    // Each change of the count scrolls, once, before the page is next drawn; changes between two
    // frames make one scroll.
    store.applyIncoming(message("m1", "c1", boris, "первое"));
    EXPECT_EQ(scrolls(), before) << "not inside the change";
    doc.paint();
    EXPECT_EQ(scrolls(), before + 1);
    fake.timers.advance(endGlideMs);
    store.send("второе", anna);
    EXPECT_FALSE(doc.findByText("Сообщений пока нет — напишите первое"));
    ASSERT_EQ(bubbles().size(), 2u);
    EXPECT_TRUE(doc.findByText("первое"));
    doc.paint();
    EXPECT_EQ(scrolls(), before + 2);
    EXPECT_TRUE(MemoryDocument::scrolledIntoView(end).back()) << "glides at the end";

    // Confirmation keeps the count: no scroll. The sent bubble stays, only its state changes.
    Node sent = doc.getByClass("is-sending");
    // The acknowledgement turns the pending message into m2, so the list still holds two messages.
    acknowledge({ { "message", storedFromLastSend("m2", anna) } });
    fake.timers.runDue();
    doc.paint();
    EXPECT_EQ(scrolls(), before + 2);
    EXPECT_EQ(bubbles().size(), 2u);
    // The same node is still second in the list: confirming a message updates its bubble rather
    // than building a new one.
    EXPECT_EQ(doc.allByClass("message-body")[1], sent);
    EXPECT_FALSE(MemoryDocument::hasClass(sent, "is-sending"));
    // The deletion takes the count from 2 to 1 and the arrival takes it back to 2. Both fall
    // between two paints, so one scroll is due even though the count ends where it began.
    store.applyDeleted("m1");
    store.applyIncoming(message("m3", "c1", boris, "третье"));
    doc.paint();
    EXPECT_EQ(scrolls(), before + 3);

    // The history of a channel just opened jumps to its end rather than gliding there.
    openAndLoad("c2", json::array({ messageJson("m7", "c2", boris, "история") }));
    doc.paint();
    EXPECT_GT(scrolls(), before + 3);
    // The last scroll was not smooth. The number of scrolls for a fresh history is left open
    // above; how it moves is not.
    EXPECT_FALSE(MemoryDocument::scrolledIntoView(end).back());
}

TEST_F(ConversationViewTest, EachKeystrokeSignalsTypingAndOneStopFollowsTwoSecondsAfterTheLast)
{
    openWithBoris();
    doc.type(field(), "п");
    fake.timers.advance(1000);
    doc.type(field(), "р");
    EXPECT_EQ(sentEvents("typing:start"), (std::vector<json> { { { "channelId", "dm" } }, { { "channelId", "dm" } } }));
    // The second keystroke restarted the wait: 1999 ms after it, 2999 ms after the first, no stop
    // has gone out, and the next millisecond sends exactly one.
    fake.timers.advance(1999);
    EXPECT_TRUE(sentEvents("typing:stop").empty());
    fake.timers.advance(1);
    EXPECT_EQ(sentEvents("typing:stop"), (std::vector<json> { { { "channelId", "dm" } } }));

    // The wait started in one channel reports that channel after a switch. Each channel keeps its
    // own draft: the other one's is empty, and this one's is back on returning.
    doc.type(field(), "и");
    openAndLoad("other");
    EXPECT_EQ(field().value(), "");
    fake.timers.advance(2000);
    // The open channel is "other" by now, yet the stop names "dm", where the keystroke was made.
    EXPECT_EQ(sentEvents("typing:stop").back(), (json { { "channelId", "dm" } }));
    doc.type(field(), "там");
    openAndLoad("dm");
    // The draft is the three letters typed in "dm" before the switch: "п", "р" and "и".
    EXPECT_EQ(field().value(), "при");
    EXPECT_EQ(drafts.texts.peek(), (std::map<std::string, std::string> { { "dm", "при" }, { "other", "там" } }));
    // Sending drops the draft.
    pressKey(field(), "Enter");
    EXPECT_EQ(field().value(), "");
    EXPECT_EQ(drafts.texts.peek(), (std::map<std::string, std::string> { { "other", "там" } }));
}

TEST_F(ConversationViewTest, EnterSendsTheDraftAndStopsTypingAtOnceButBlankDraftsAndShiftEnterDoNothing)
{
    openWithBoris();
    Node send = doc.getByTitle("Отправить");
    EXPECT_TRUE(MemoryDocument::isDisabled(send));
    doc.type(field(), "   ");
    EXPECT_TRUE(MemoryDocument::isDisabled(send));
    // Enter on a blank draft neither sends nor clears it, so the spaces are still in the field.
    pressKey(field(), "Enter");
    EXPECT_EQ(field().value(), "   ");
    EXPECT_TRUE(sentEvents("message:send").empty());
    EXPECT_TRUE(sentEvents("typing:stop").empty());

    doc.clear(field());
    doc.type(field(), " привет ");
    EXPECT_FALSE(MemoryDocument::isDisabled(send));
    // Shift is held here, so the draft is not sent and stays as typed.
    pressKey(field(), "Enter", true);
    EXPECT_EQ(field().value(), " привет ");
    EXPECT_TRUE(sentEvents("message:send").empty());

    pressKey(field(), "Enter");
    EXPECT_EQ(field().value(), "");
    EXPECT_TRUE(MemoryDocument::isDisabled(send));
    // The clock has not moved since the typing, so this stop comes from sending and not from the
    // two-second wait.
    EXPECT_EQ(sentEvents("typing:stop").size(), 1u);
    ASSERT_EQ(sentEvents("message:send").size(), 1u);
    // The spaces around the draft are trimmed before it is sent.
    EXPECT_EQ(sentEvents("message:send")[0]["content"], "привет");
    // The keystroke wait was not cancelled: a second stop follows it.
    fake.timers.advance(2000);
    EXPECT_EQ(sentEvents("typing:stop").size(), 2u);

    doc.type(field(), "кнопкой");
    doc.click(send);
    EXPECT_EQ(sentEvents("message:send").back()["content"], "кнопкой");
}

TEST_F(ConversationViewTest, ARefusedMessageOffersRetryAndDiscardAndOneWithoutAnAnswerWaitsWithAClockMark)
{
    openWithBoris();
    doc.type(field(), "не дошло");
    pressKey(field(), "Enter");
    // lastSend() finds the latest packet only, so the first message's acknowledgement id is taken
    // before the second one is sent.
    auto [refusedAck, refusedPayload] = lastSend();
    doc.type(field(), "ответа нет");
    pressKey(field(), "Enter");
    EXPECT_EQ(doc.allByClass("is-sending").size(), 2u);
    // Delivered by hand with the saved id, since acknowledge() would answer the second message.
    peer()->deliver("43" + refusedAck + json::array({ { { "error", "RATE_LIMITED" } } }).dump());
    // Ten seconds without an answer are enough for the second message to leave its sending state.
    fake.timers.advance(10'000);
    EXPECT_TRUE(doc.allByClass("is-sending").empty());
    // The refused one: framed, "Не отправлено" with its actions.
    ASSERT_EQ(doc.allByClass("is-failed").size(), 1u);
    ASSERT_EQ(doc.allByText("Не отправлено").size(), 1u);
    // The other may well be stored: it waits, a clock mark in place of its time, with no actions.
    ASSERT_EQ(doc.allByClass("is-waiting").size(), 1u);
    Node waiting = doc.getByTitle("Ожидает отправки");
    EXPECT_EQ(MemoryDocument::attribute(waiting, "aria-label"), "Ожидает отправки");
    // Two messages are unsent but each action appears once, so the waiting one offers neither.
    EXPECT_EQ(doc.allByText("Удалить").size(), 1u);
    EXPECT_EQ(doc.allByText("Повторить").size(), 1u);
    // It went again by itself; its answer confirms it, and the time shows.
    acknowledge({ { "message", storedFromLastSend("m1", anna) } });
    EXPECT_TRUE(doc.allByClass("is-waiting").empty());
    EXPECT_FALSE(doc.findByTitle("Ожидает отправки"));

    doc.click(doc.getByText("Повторить"));
    // A retry repeats the refused payload unchanged, its clientTempId included.
    EXPECT_EQ(sentEvents("message:send").back(), refusedPayload);
    EXPECT_EQ(doc.allByClass("is-sending").size(), 1u);
    // Refused a second time, the message gets its actions back, which the discard below needs.
    acknowledge({ { "error", "RATE_LIMITED" } });
    EXPECT_EQ(bubbles().size(), 2u);

    // Both totals are taken before the discard, to show that it stays local: no frame and no
    // request follows.
    std::size_t sent = peer()->sent.size();
    std::size_t requests = fake.http.sent.size();
    doc.click(doc.getByText("Удалить"));
    EXPECT_EQ(bubbles().size(), 1u);
    EXPECT_FALSE(doc.findByText("не дошло"));
    EXPECT_EQ(peer()->sent.size(), sent);
    EXPECT_EQ(fake.http.sent.size(), requests);
}

}
}
