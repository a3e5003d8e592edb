/*
 * Drives the space dialog and the invite button on a test page and checks what they draw, send and
 * leave in the store. A test acts as the user by typing, clicking or pressing a key, then plays
 * the service with `answer`, and reads the outcome from the document, the store or the sent
 * requests. Both fixtures mount their view under the reactive switch `shown`, so a test can take
 * the view away and have it built anew over the same store. The answer has to follow the action
 * that sends its request.
 */
#include "social/tests/SocialFixture.h"

#include "social/InviteButton.h"
#include "social/SpaceDialog.h"

#include <tuple>

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

class SpaceDialogTest : public testing::SocialFixture {
protected:
    void open(SpaceDialogKind kind, std::string channelIn = {})
    {
        // The inner builder runs again whenever `shown` turns true, after `open` has returned, so
        // `kind` and `channelIn` are captured by value. A reopened dialog is a new one over the
        // same store.
        page.show([this, kind, channelIn] {
            return dom::el("div").show([this] { return shown.get(); }, [this, kind, channelIn] {
                return spaceDialog(store, kind, channelIn, [this] {
                    // Counting the calls tells a close asked for by the dialog from a mere change
                    // of `shown`, and shows up a callback that runs twice.
                    ++closes;
                    shown.set(false);
                });
            });
        });
    }

    MemoryDocument& doc() { return page.document; }
    bool isOpen() { return static_cast<bool>(doc().findByRole("dialog")); }
    Node field() { return doc().getByClass("space-dialog-field"); }
    Node submitButton() { return doc().getByClass("space-dialog-submit"); }
    // Gives an empty string both when there is no error line and when the line has no text, so
    // comparing with "" covers either.
    std::string errorLine()
    {
        Node line = doc().findByClass("space-dialog-error");
        return line ? MemoryDocument::textOf(line) : std::string();
    }

    Field<bool> shown { true };
    int closes = 0;
};

TEST_F(SpaceDialogTest, BlankTextCannotBeSubmittedAndTheFieldHasTheFocus)
{
    open(SpaceDialogKind::CreateSpace);
    EXPECT_TRUE(doc().findByText("Новое пространство"));
    EXPECT_TRUE(doc().findByPlaceholder("Название"));
    EXPECT_TRUE(doc().isFocused(field()));
    EXPECT_TRUE(MemoryDocument::isDisabled(submitButton()));
    // Spaces alone count as blank. Enter is tried as well as the button, because a key press in
    // the field does not go through the button's disabled state.
    doc().type(field(), "   ");
    EXPECT_TRUE(MemoryDocument::isDisabled(submitButton()));
    doc().pressKey(field(), "Enter");
    EXPECT_TRUE(page.platform.http.sent.empty());
    doc().type(field(), "Клуб");
    EXPECT_FALSE(MemoryDocument::isDisabled(submitButton()));
    EXPECT_EQ(MemoryDocument::textOf(submitButton()), "Создать");
}

TEST_F(SpaceDialogTest, JoinStaysOpenWithTheTextOfEachRefusalAndClosesWhenJoined)
{
    // Two cases share status 410 but expect different texts, so the text has to follow the code in
    // the body and not the status. The FORBIDDEN case expects the general text.
    const std::vector<std::tuple<int, std::string, std::string>> cases {
        { 404, R"({"code":"INVITE_NOT_FOUND"})", "Приглашение не найдено" },
        { 410, R"({"code":"INVITE_EXPIRED"})", "Срок приглашения истёк" },
        { 410, R"({"code":"INVITE_MAX_USES_REACHED"})", "Приглашение исчерпано" },
        { 403, R"({"code":"FORBIDDEN"})", "Не получилось, попробуйте ещё раз" },
    };
    open(SpaceDialogKind::JoinSpace);
    EXPECT_TRUE(doc().findByText("Присоединиться"));
    // The accept address below holds CODE42 without the spaces, so this also proves that the text
    // is trimmed before it is sent.
    doc().type(field(), "  CODE42 ");
    // Nothing is typed between rounds: the field must keep its text after a refusal, or the next
    // Enter would have nothing to send.
    for (const auto& [status, body, text] : cases) {
        doc().pressKey(field(), "Enter");
        // Checked while the request is still unanswered. From the second round on, the previous
        // refusal's text would still be here if submitting did not clear it.
        EXPECT_EQ(errorLine(), "") << "a new attempt clears the earlier failure";
        answer("POST", "/invites/CODE42/accept", status, body);
        EXPECT_TRUE(isOpen());
        EXPECT_EQ(errorLine(), text);
    }
    // The last attempt goes through the button, so both ways of submitting are covered.
    doc().click(submitButton());
    answer("POST", "/invites/CODE42/accept", 200, "{}");
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(store.requestNotice.peek(), "Вы присоединились к пространству");
}

TEST_F(SpaceDialogTest, WhileBusyTheButtonSpinsAndASecondEnterSendsNothing)
{
    open(SpaceDialogKind::CreateSpace);
    doc().type(field(), "Клуб");
    EXPECT_FALSE(submitButton() && doc().findByClass("spin"));
    doc().pressKey(field(), "Enter");
    EXPECT_TRUE(doc().findByClass("spin"));
    EXPECT_TRUE(MemoryDocument::isDisabled(submitButton()));
    doc().pressKey(field(), "Enter");
    // The count is taken after the second Enter and before any answer, so it is the busy state
    // that held the second request back.
    EXPECT_EQ(page.platform.http.sent.size(), 1u);

    answer("POST", "/spaces", 400, R"({"code":"INVALID_NAME"})");
    EXPECT_TRUE(isOpen()) << "a failed creation keeps the dialog";
    EXPECT_EQ(errorLine(), "Не получилось, попробуйте ещё раз");
    EXPECT_FALSE(doc().findByClass("spin"));
    doc().pressKey(field(), "Enter");
    // The body describes a whole space, yet the list stays empty below: success only starts a
    // reload, counted by `loads`, whose answer this test never gives.
    answer("POST", "/spaces", 201, R"({"id":"s1","name":"Клуб","isDm":false,"members":[],"channels":[]})");
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(store.spaces.peek().size(), 0u) << "the reload is the service's list";
    EXPECT_EQ(loads(), 1u);
}

TEST_F(SpaceDialogTest, CreateChannelStartsWithTextSendsTheChosenTypeAndClosesWhateverTheOutcome)
{
    open(SpaceDialogKind::CreateChannel, "s1");
    EXPECT_TRUE(doc().findByText("Новый канал"));
    // The label's text sits in an element inside the option. Its parent carries the selected class
    // and takes the click.
    Node text = MemoryDocument::parentOf(doc().getByText("Текстовый"));
    Node voice = MemoryDocument::parentOf(doc().getByText("Голосовой"));
    EXPECT_TRUE(MemoryDocument::hasClass(text, "is-selected"));
    EXPECT_FALSE(MemoryDocument::hasClass(voice, "is-selected"));
    doc().click(voice);
    EXPECT_TRUE(MemoryDocument::hasClass(voice, "is-selected"));
    EXPECT_FALSE(MemoryDocument::hasClass(text, "is-selected"));
    EXPECT_TRUE(page.platform.http.sent.empty()) << "choosing a type submits nothing";

    // The surrounding spaces must be gone from the body: " болталка " is sent as "болталка".
    doc().type(doc().getByPlaceholder("Название канала"), " болталка ");
    doc().click(submitButton());
    EXPECT_EQ(nlohmann::json::parse(*lastSent().body), (nlohmann::json { { "name", "болталка" }, { "type", "VOICE" } }));
    // Unlike the other two kinds, which stay open on a refusal, the channel dialog closes even on
    // a 500, and the error remains in the store.
    answer("POST", "/spaces/s1/channels", 500, R"({"code":"INTERNAL_ERROR"})");
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(store.requestError.peek()) << "the failure stays for the next view of the slot";
}

TEST_F(SpaceDialogTest, ClosesByTheCrossOrTheBackdropButNotFromInsideOrByKeys)
{
    open(SpaceDialogKind::JoinSpace);
    // These clicks land inside the dialog, within the overlay that closes on a click, so they must
    // not count as clicks on the backdrop.
    doc().click(doc().getByText("Присоединиться"));
    doc().click(field());
    doc().pressKey(field(), "Escape");
    EXPECT_TRUE(isOpen());
    doc().click(doc().getByClass("space-dialog-overlay"));
    EXPECT_FALSE(isOpen());

    // Opens the dialog a second time to try the cross; the two ways of closing add up to two
    // callbacks.
    shown.set(true);
    doc().click(doc().getByTitle("Закрыть"));
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(closes, 2);
}

TEST_F(SpaceDialogTest, AnEarlierFailureShowsAtOnceAndALateAnswerClosesNothing)
{
    // The failure is made through the store before any dialog exists, so the dialog can only have
    // it from the store.
    store.joinByInvite("x");
    answer("POST", "/invites/x/accept", 404, R"({"code":"INVITE_NOT_FOUND"})");
    open(SpaceDialogKind::JoinSpace);
    EXPECT_EQ(errorLine(), "Приглашение не найдено");

    doc().type(field(), "y");
    doc().pressKey(field(), "Enter");
    doc().click(doc().getByTitle("Закрыть"));
    shown.set(true); // opened again while the first submission runs
    // This answers the closed dialog's submission. The count stays at the one close made by the
    // cross, so the success must not reach the callback of the dialog now open.
    answer("POST", "/invites/y/accept", 200, "{}");
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(closes, 1);
}

class InviteButtonTest : public testing::SocialFixture {
protected:
    void showButton()
    {
        page.show([this] { return dom::el("div").show([this] { return shown.get(); }, [this] { return inviteButton(store, "s1"); }); });
    }
    Node button() { return page.document.getByClass("invite-button"); }
    std::string label() { return MemoryDocument::textOf(page.document.getByClass("invite-button-label")); }
    bool checkMark() { return MemoryDocument::hasClass(button(), "is-copied"); }

    Field<bool> shown { true };
};

TEST_F(InviteButtonTest, FirstPressMakesTheCodeLaterPressesCopyItWithACheckMarkForTwoSeconds)
{
    showButton();
    EXPECT_EQ(label(), "Пригласить");
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Создать приглашение");

    page.document.click(button());
    // Pressed again before the first answer: the button has no code yet, but must not ask for a
    // second one.
    page.document.click(button());
    EXPECT_EQ(sentTo("/spaces/s1/invites"), 1u) << "one invite per button";
    answer("POST", "/spaces/s1/invites", 201, R"({"code":"AB12CD"})");
    EXPECT_EQ(label(), "AB12CD");
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Скопировать код");
    EXPECT_TRUE(page.platform.clipboard.writes.empty()) << "nothing is copied on the first press";
    EXPECT_FALSE(checkMark());

    page.document.click(button());
    EXPECT_EQ(page.platform.clipboard.text, "AB12CD");
    EXPECT_TRUE(checkMark());
    // Steps to one millisecond before the limit and then onto it, which pins the mark's life at
    // exactly 2000.
    page.advance(1999);
    EXPECT_TRUE(checkMark());
    page.advance(1);
    EXPECT_FALSE(checkMark());

    page.document.click(button());
    EXPECT_EQ(page.platform.clipboard.writes, (std::vector<std::string> { "AB12CD", "AB12CD" }));
    EXPECT_EQ(sentTo("/spaces/s1/invites"), 1u) << "the same code, never a new one";
}

TEST_F(InviteButtonTest, FailuresLeaveTheButtonAsItWas)
{
    showButton();
    page.document.click(button());
    answer("POST", "/spaces/s1/invites", 403, R"({"code":"NOT_A_MEMBER"})");
    EXPECT_EQ(label(), "Пригласить");
    ASSERT_TRUE(store.requestError.peek());

    // The refusal brought back the first label, so this press has to send a new request and not
    // copy anything.
    page.document.click(button());
    answer("POST", "/spaces/s1/invites", 201, R"({"code":"K"})");
    page.platform.clipboard.refuse = true;
    page.document.click(button());
    EXPECT_FALSE(checkMark()) << "a refused write shows nothing";

    // The button going while its check mark shows leaves no timer behind.
    page.platform.clipboard.refuse = false;
    page.document.click(button());
    // Hides the button before its two seconds are over; the advance then covers the whole time in
    // which a leftover callback would run.
    shown.set(false);
    page.advance(2000);
    EXPECT_EQ(page.platform.timers.pendingCount(), 0u);
}

}
}
