/*
 * Drives the space dialog and the invite button as a user would, by typing, clicking and pressing
 * keys in the fake page's document, then checks the texts, the requests sent and the callbacks
 * made. Both fixtures build their widget behind a `shown` field, so clearing it takes the widget
 * off the page and setting it builds a fresh one. A request stays open until answer() replies to
 * its method and path, which lets a test look at the state between the submission and the outcome,
 * or close the dialog before the answer arrives.
 */
#include "social/tests/SocialFixture.h"

#include "social/InviteButton.h"
#include "social/SpaceDialog.h"

#include <tuple>

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

// Hosts the dialog the way its owner would: the close callback counts the call and clears `shown`,
// and the join callback notes the space's id. A test can therefore tell a dialog that asked to
// close from one that stayed, and reopen it by setting `shown` again.
class SpaceDialogTest : public testing::SocialFixture {
protected:
    void open(SpaceDialogKind kind, std::string channelIn = {})
    {
        // The builders run again when `shown` turns true, long after open() has returned, so kind
        // and channelIn are captured by value; references to the parameters would dangle by then.
        page.show([this, kind, channelIn] {
            return dom::el("div").show([this] { return shown.get(); }, [this, kind, channelIn] {
                return spaceDialog(
                    store, kind, channelIn,
                    [this] {
                        ++closes;
                        shown.set(false);
                    },
                    [this](const Space& space) { joinedInto.push_back(space.id); });
            });
        });
    }

    MemoryDocument& doc() { return page.document; }
    bool isOpen() { return static_cast<bool>(doc().findByRole("dialog")); }
    Node field() { return doc().getByClass("space-dialog-field"); }
    Node submitButton() { return doc().getByClass("space-dialog-submit"); }
    // A missing line and a line without text both read as "", so a comparison with "" means that
    // no failure is visible, not that the element is gone.
    std::string errorLine()
    {
        Node line = doc().findByClass("space-dialog-error");
        return line ? MemoryDocument::textOf(line) : std::string();
    }

    Field<bool> shown { true };
    int closes = 0;
    std::vector<std::string> joinedInto;
};

TEST_F(SpaceDialogTest, BlankTextCannotBeSubmittedAndTheFieldHasTheFocus)
{
    open(SpaceDialogKind::CreateSpace);
    EXPECT_TRUE(doc().findByText("Новое пространство"));
    EXPECT_TRUE(doc().findByPlaceholder("Название"));
    EXPECT_TRUE(doc().isFocused(field()));
    EXPECT_TRUE(MemoryDocument::isDisabled(submitButton()));
    // Three spaces are text but still count as blank.
    doc().type(field(), "   ");
    EXPECT_TRUE(MemoryDocument::isDisabled(submitButton()));
    // Enter in the field does not go through the button, so the disabled button alone would not
    // stop a blank name; the sent list proves that this way is closed too.
    doc().pressKey(field(), "Enter");
    EXPECT_TRUE(page.platform.http.sent.empty());
    doc().type(field(), "Клуб");
    EXPECT_FALSE(MemoryDocument::isDisabled(submitButton()));
    EXPECT_EQ(MemoryDocument::textOf(submitButton()), "Создать");
}

TEST_F(SpaceDialogTest, JoinStaysOpenWithTheTextOfEachRefusalAndClosesWhenJoined)
{
    // Status, body and expected text. The two 410 answers differ in their code alone and get
    // different texts, so the code decides, not the status; FORBIDDEN gets the general text.
    const std::vector<std::tuple<int, std::string, std::string>> cases {
        { 404, R"({"code":"INVITE_NOT_FOUND"})", "Приглашение не найдено" },
        { 410, R"({"code":"INVITE_EXPIRED"})", "Срок приглашения истёк" },
        { 410, R"({"code":"INVITE_MAX_USES_REACHED"})", "Приглашение исчерпано" },
        { 403, R"({"code":"FORBIDDEN"})", "Не получилось, попробуйте ещё раз" },
    };
    open(SpaceDialogKind::JoinSpace);
    EXPECT_TRUE(doc().findByText("Присоединиться"));
    // The spaces around the code must not reach the service: the path answered below is
    // /invites/CODE42/accept.
    doc().type(field(), "  CODE42 ");
    // One dialog goes through all the refusals without retyping, so the code must survive each of
    // them. From the second round on, the check between Enter and the answer sees the previous
    // text removed.
    for (const auto& [status, body, text] : cases) {
        doc().pressKey(field(), "Enter");
        EXPECT_EQ(errorLine(), "") << "a new attempt clears the earlier failure";
        answer("POST", "/invites/CODE42/accept", status, body);
        EXPECT_TRUE(isOpen());
        EXPECT_EQ(errorLine(), text);
    }
    // The last attempt goes through the button, where the others used Enter, so both ways of
    // submitting are covered.
    doc().click(submitButton());
    answer("POST", "/invites/CODE42/accept", 200, testing::spaceJson("s1", "Клуб", false, {}, {}).dump());
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(joinedInto, (std::vector<std::string> { "s1" })) << "told before it closed";
}

TEST_F(SpaceDialogTest, ACodeOfASpaceTheUserIsInAlreadySaysSoAndKeepsTheDialog)
{
    const nlohmann::json club = testing::spaceJson("s1", "Клуб", false, {}, {});
    // The service answers 200 with the same body as for a fresh join. What differs from a real
    // join is that the loaded list already holds s1, so the list has to be in place before the
    // code is submitted.
    served.spaces = { club };
    loadServed();
    open(SpaceDialogKind::JoinSpace);
    doc().type(field(), "CODE42");
    doc().pressKey(field(), "Enter");
    answer("POST", "/invites/CODE42/accept", 200, club.dump());
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(errorLine(), "Вы уже в этом пространстве");
    EXPECT_TRUE(joinedInto.empty());

    // Typing adds to what the field holds: "CODE42" becomes "CODE427", which is the code in the
    // next paths.
    doc().type(field(), "7");
    EXPECT_EQ(errorLine(), "") << "a changed code is a new question";
    doc().pressKey(field(), "Enter");
    answer("POST", "/invites/CODE427/accept", 200, club.dump());
    // Asserted, because the check for an empty line after the next Enter proves nothing unless the
    // text was there before.
    ASSERT_EQ(errorLine(), "Вы уже в этом пространстве");
    doc().pressKey(field(), "Enter");
    EXPECT_EQ(errorLine(), "") << "and so is the next attempt";
    answer("POST", "/invites/CODE427/accept", 404, R"({"code":"INVITE_NOT_FOUND"})");
    EXPECT_EQ(errorLine(), "Приглашение не найдено");
}

TEST_F(SpaceDialogTest, WhileBusyTheButtonSpinsAndASecondEnterSendsNothing)
{
    open(SpaceDialogKind::CreateSpace);
    doc().type(field(), "Клуб");
    EXPECT_FALSE(submitButton() && doc().findByClass("spin"));
    doc().pressKey(field(), "Enter");
    EXPECT_TRUE(doc().findByClass("spin"));
    EXPECT_TRUE(MemoryDocument::isDisabled(submitButton()));
    // The first request is still unanswered here, so a second one would make the count 2.
    doc().pressKey(field(), "Enter");
    EXPECT_EQ(page.platform.http.sent.size(), 1u);

    answer("POST", "/spaces", 400, R"({"code":"INVALID_NAME"})");
    EXPECT_TRUE(isOpen()) << "a failed creation keeps the dialog";
    EXPECT_EQ(errorLine(), "Не получилось, попробуйте ещё раз");
    EXPECT_FALSE(doc().findByClass("spin"));
    doc().pressKey(field(), "Enter");
    answer("POST", "/spaces", 201, R"({"id":"s1","name":"Клуб","isDm":false,"members":[],"channels":[]})");
    EXPECT_FALSE(isOpen());
    // The new space is not put into the list from the answer to the creation. One reload is asked
    // for and, as nothing answers it here, the list is still empty.
    EXPECT_EQ(store.spaces.peek().size(), 0u) << "the reload is the service's list";
    EXPECT_EQ(loads(), 1u);
}

TEST_F(SpaceDialogTest, CreateChannelStartsWithTextSendsTheChosenTypeAndClosesWhateverTheOutcome)
{
    open(SpaceDialogKind::CreateChannel, "s1");
    EXPECT_TRUE(doc().findByText("Новый канал"));
    // The label sits inside the type button, and it is the button, its parent, that carries the
    // selected class.
    Node text = MemoryDocument::parentOf(doc().getByText("Текстовый"));
    Node voice = MemoryDocument::parentOf(doc().getByText("Голосовой"));
    EXPECT_TRUE(MemoryDocument::hasClass(text, "is-selected"));
    EXPECT_FALSE(MemoryDocument::hasClass(voice, "is-selected"));
    doc().click(voice);
    EXPECT_TRUE(MemoryDocument::hasClass(voice, "is-selected"));
    EXPECT_FALSE(MemoryDocument::hasClass(text, "is-selected"));
    EXPECT_TRUE(page.platform.http.sent.empty()) << "choosing a type submits nothing";
    // Pressed on the type that is not selected: if Enter acted as a click, the selection would
    // jump back from voice to text.
    doc().pressKey(text, "Enter");
    EXPECT_TRUE(MemoryDocument::hasClass(voice, "is-selected")) << "Enter on a type button does not press it";
    EXPECT_TRUE(page.platform.http.sent.empty()) << "nor submits a blank name";

    // The name typed, the type chosen with the mouse: Enter on that button creates the channel.
    doc().type(doc().getByPlaceholder("Название канала"), " болталка ");
    // Text and then voice, so the last click decides the type and Enter lands on the selected
    // button.
    doc().click(text);
    doc().click(voice);
    doc().pressKey(voice, "Enter");
    ASSERT_EQ(page.platform.http.sent.size(), 1u);
    // " болталка " is sent without its outer spaces, and the chosen type travels as "VOICE".
    EXPECT_EQ(nlohmann::json::parse(*lastSent().body), (nlohmann::json { { "name", "болталка" }, { "type", "VOICE" } }));
    // Unlike creating a space or joining one, a failed channel creation closes the dialog too; the
    // error is left in the store.
    answer("POST", "/spaces/s1/channels", 500, R"({"code":"INTERNAL_ERROR"})");
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(store.requestError.peek()) << "the failure stays for the next view of the slot";
}

TEST_F(SpaceDialogTest, ClosesByTheCrossTheBackdropOrEscapeButNotFromInside)
{
    open(SpaceDialogKind::JoinSpace);
    // Clicks on the heading and in the field happen inside the dialog and must not count as clicks
    // on the backdrop; Tab is a key that does not close.
    doc().click(doc().getByText("Присоединиться"));
    doc().click(field());
    doc().pressKey(field(), "Tab");
    EXPECT_TRUE(isOpen());
    doc().click(doc().getByClass("dimming-layer"));
    EXPECT_FALSE(isOpen());

    // Each way of closing needs an open dialog, so it is shown again in between; the three ways
    // add up to three calls of the callback.
    shown.set(true);
    doc().click(doc().getByTitle("Закрыть"));
    EXPECT_FALSE(isOpen());

    shown.set(true);
    doc().pressKey(field(), "Escape");
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(closes, 3);
}

TEST_F(SpaceDialogTest, AnEarlierFailureShowsAtOnceAndALateAnswerClosesNothing)
{
    // Submitted through the store with no dialog on the page, so the text seen after opening can
    // only come from the error the store kept.
    store.joinByInvite("x");
    answer("POST", "/invites/x/accept", 404, R"({"code":"INVITE_NOT_FOUND"})");
    open(SpaceDialogKind::JoinSpace);
    EXPECT_EQ(errorLine(), "Приглашение не найдено");

    doc().type(field(), "y");
    doc().pressKey(field(), "Enter");
    doc().click(doc().getByTitle("Закрыть"));
    shown.set(true); // opened again while the first submission runs
    // This answers the submission of the dialog closed above. The one open now did not ask for it,
    // so it stays, and the count remains at the one close made by the cross.
    answer("POST", "/invites/y/accept", 200, testing::spaceJson("s1", "Клуб", false, {}, {}).dump());
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(joinedInto.empty()) << "the user had moved on";
}

// Shows the invite button of space s1 behind `shown`, so that a test can remove it while its check
// mark is up.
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
    // The second click comes before the answer to the first and must not ask for another invite.
    page.document.click(button());
    EXPECT_EQ(sentTo("/spaces/s1/invites"), 1u) << "one invite per button";
    answer("POST", "/spaces/s1/invites", 201, R"({"code":"AB12CD"})");
    EXPECT_EQ(label(), "AB12CD");
    EXPECT_EQ(MemoryDocument::attribute(button(), "title"), "Скопировать код и ссылку");
    EXPECT_TRUE(page.platform.clipboard.writes.empty()) << "nothing is copied on the first press";
    EXPECT_FALSE(checkMark());

    page.document.click(button());
    // The code to type, and the link that opens the desktop program's join dialog with it.
    EXPECT_EQ(page.platform.clipboard.text, "AB12CD\ntovik://invite/AB12CD");
    EXPECT_TRUE(checkMark());
    // 1999 ms and then 1 more pin the end of the check mark to exactly two seconds.
    page.advance(1999);
    EXPECT_TRUE(checkMark());
    page.advance(1);
    EXPECT_FALSE(checkMark());

    page.document.click(button());
    EXPECT_EQ(page.platform.clipboard.writes,
        (std::vector<std::string> { "AB12CD\ntovik://invite/AB12CD", "AB12CD\ntovik://invite/AB12CD" }));
    EXPECT_EQ(sentTo("/spaces/s1/invites"), 1u) << "the same code, never a new one";
}

TEST_F(InviteButtonTest, FailuresLeaveTheButtonAsItWas)
{
    showButton();
    page.document.click(button());
    answer("POST", "/spaces/s1/invites", 403, R"({"code":"NOT_A_MEMBER"})");
    EXPECT_EQ(label(), "Пригласить");
    ASSERT_TRUE(store.requestError.peek());

    // A failed request must not leave the button blocked as if one were still running: this click
    // asks again and gets its code.
    page.document.click(button());
    answer("POST", "/spaces/s1/invites", 201, R"({"code":"K"})");
    page.platform.clipboard.refuse = true;
    page.document.click(button());
    EXPECT_FALSE(checkMark()) << "a refused write shows nothing";

    // The button going while its check mark shows leaves no timer behind.
    page.platform.clipboard.refuse = false;
    page.document.click(button());
    shown.set(false);
    page.advance(2000);
    EXPECT_EQ(page.platform.timers.pendingCount(), 0u);
}

}
}
