/*
 * Drives the profile section of the settings dialog through its page: a test clicks an edit
 * button, types, saves with Enter or the save button, then plays the service's answer and looks at
 * the rows, the error lines and the session's user. A save has two places for bad news: a length
 * rule checked before sending shows under the field, a refusal by the service shows in the
 * section's error line. The session's user is the shared state: a good answer replaces it and the
 * rows are drawn from it. Requests wait until the test answers them, so the moment of an answer is
 * part of what is tested.
 */
#include "SettingsFixture.h"

#include "platform/fake/ScopedTimeZone.h"

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

// Gives the whole user as JSON with one member replaced, the form in which the service answers a
// save.
std::string annaWith(const std::string& member, const nlohmann::json& value)
{
    nlohmann::json user = nlohmann::json::parse(annaJson);
    user[member] = value;
    return user.dump();
}

// What the service answers to a save: the user with the sent member changed (an empty text
// clears the "О себе" text to null).
std::string savedAs(const User& current, const nlohmann::json& sent)
{
    // Starts from the user as it is now, not from the first one, so that earlier saves in the same
    // test are carried on into the next answer.
    nlohmann::json user = current;
    // An empty statusText turns into null here, so the user read back from this answer has no
    // about text rather than an empty one.
    for (auto it = sent.begin(); it != sent.end(); ++it)
        user[it.key()] = it.key() == "statusText" && it.value() == "" ? nlohmann::json(nullptr) : it.value();
    return user.dump();
}

class ProfileSectionTest : public SettingsTest {
protected:
    // Each test starts with the dialog already open.
    ProfileSectionTest() { openDialog(); }

    Node editButton(const std::string& what) { return doc().getByRole("button", "Изменить: " + what); }
    Node editor(const std::string& what) { return doc().getByRole("textbox", what); }
    Node errorLine() { return doc().findByClass("profile-error"); }
    std::string errorText() { return errorLine() ? MemoryDocument::textOf(errorLine()) : std::string("(none)"); }
    // The value an account row shows, found by its label.
    std::string rowValue(const std::string& label)
    {
        // A row holds the label first and the value second, hence child 1 of the label's parent;
        // at() throws if the row has no second child.
        Node row = MemoryDocument::parentOf(doc().getByText(label));
        return MemoryDocument::textOf(MemoryDocument::children(row).at(1));
    }
};

TEST_F(ProfileSectionTest, ShowsTheSignedInUser)
{
    EXPECT_EQ(MemoryDocument::textOf(doc().getByClass("profile-name")), "Анна");
    EXPECT_EQ(MemoryDocument::attribute(doc().getByClass("profile-name"), "title"), "Анна") << "the whole name when it is cut";
    EXPECT_TRUE(doc().getByText("@anna"));
    EXPECT_TRUE(doc().getByText("Online"));
    EXPECT_TRUE(doc().getByText("Ничего не указано"));
    EXPECT_EQ(rowValue("Email"), "anna@example.com");
    EXPECT_EQ(rowValue("Отображаемое имя"), "Анна");
    EXPECT_EQ(rowValue("Имя пользователя"), "anna");
    EXPECT_EQ(rowValue("Пароль"), "••••••••");
    // Email and password are shown but cannot be edited here, so their rows carry no button.
    EXPECT_FALSE(doc().findByRole("button", "Изменить: Email"));
    EXPECT_FALSE(doc().findByRole("button", "Изменить: Пароль"));
    Node badge = doc().getByClass("profile-badge");
    Node avatar = MemoryDocument::children(badge).at(0);
    EXPECT_EQ(MemoryDocument::style(avatar, "width"), "72px");
    EXPECT_FALSE(MemoryDocument::hasClass(avatar, "avatar-dot"));
    EXPECT_TRUE(doc().allByClass("avatar-dot").empty()) << "the header's badge has no dot";
}

TEST_F(ProfileSectionTest, SavesEachFieldAndShowsEveryRefusalAsItsText)
{
    // In the POSIX form the sign is reversed: JST-9 is nine hours ahead of UTC. 2026-01-04T20:30Z
    // is then 05:30 on 5 January, so the cooldown text must say 05.01.2026; a date cut out of the
    // UTC text would say the 4th.
    ScopedTimeZone tokyo("JST-9");
    struct Case {
        const char* name;
        const char* field;
        const char* typed;
        const char* shownWhileTyping;
        const char* path;
        const char* method;
        nlohmann::json body;
        int status;
        std::string answer; // "saved": the user as changed; "transport": no answer at all
        const char* error;  // null: saved, the editor closes
    };
    // The cases run in this order on one session and build on each other: the first two leave
    // "Анна Петрова" and "anna.p" behind, and the later ones must not change them. Typed text,
    // text shown while typing and text sent are kept apart because they can differ: " AnNa.P "
    // shows as " anna.p " and is sent as "anna.p".
    const Case cases[] = {
        { "display name trimmed", "Отображаемое имя", "  Анна Петрова  ", "  Анна Петрова  ", "/users/me", "PATCH",
            { { "displayName", "Анна Петрова" } }, 200, "saved", nullptr },
        { "username lower-cased as typed, sent trimmed", "Имя пользователя", " AnNa.P ", " anna.p ", "/users/me/username",
            "POST", { { "username", "anna.p" } }, 200, "saved", nullptr },
        { "about text cleared is sent empty", "О себе", "", "", "/users/me", "PATCH", { { "statusText", "" } }, 200, "saved", nullptr },
        { "an empty answer closes the editor too", "Отображаемое имя", "Аня", "Аня", "/users/me", "PATCH",
            { { "displayName", "Аня" } }, 200, "", nullptr },
        { "taken", "Имя пользователя", "boris", "boris", "/users/me/username", "POST", { { "username", "boris" } }, 409,
            R"({"code":"USERNAME_TAKEN"})", "Это имя уже занято" },
        { "invalid", "Имя пользователя", "a..b", "a..b", "/users/me/username", "POST", { { "username", "a..b" } }, 400,
            R"({"code":"INVALID_USERNAME","reasons":["REPEATED_SEPARATOR"]})",
            "Имя не подходит: только латиница, цифры, точка и подчёркивание" },
        { "cooldown with the local day of nextAllowedAt", "Имя пользователя", "anya", "anya", "/users/me/username", "POST",
            { { "username", "anya" } }, 409, R"({"code":"USERNAME_CHANGE_COOLDOWN","nextAllowedAt":"2026-01-04T20:30:00.000Z"})",
            "Менять имя можно раз в 14 дней. Следующая попытка: 05.01.2026" },
        { "cooldown without a date", "Имя пользователя", "anya", "anya", "/users/me/username", "POST",
            { { "username", "anya" } }, 409, R"({"code":"USERNAME_CHANGE_COOLDOWN"})", "Менять имя можно раз в 14 дней." },
        { "cooldown with something that is not a date", "Имя пользователя", "anya", "anya", "/users/me/username", "POST",
            { { "username", "anya" } }, 409, R"({"code":"USERNAME_CHANGE_COOLDOWN","nextAllowedAt":"soon"})",
            "Менять имя можно раз в 14 дней." },
        { "a display name refused", "Отображаемое имя", "x", "x", "/users/me", "PATCH", { { "displayName", "x" } }, 400,
            R"({"code":"INVALID_DISPLAY_NAME"})", "Имя не подходит: от 1 до 64 знаков, без невидимых знаков направления текста" },
        { "an unknown code", "Отображаемое имя", "x", "x", "/users/me", "PATCH", { { "displayName", "x" } }, 400,
            R"({"code":"SOMETHING_NEW"})", "Не удалось сохранить" },
        { "no code", "О себе", "привет", "привет", "/users/me", "PATCH", { { "statusText", "привет" } }, 500, "", "Не удалось сохранить" },
        { "an answer that is not a user", "Отображаемое имя", "x", "x", "/users/me", "PATCH", { { "displayName", "x" } }, 200,
            R"({"id":7})", "Не удалось сохранить" },
        { "transport failure", "Имя пользователя", "anya", "anya", "/users/me/username", "POST", { { "username", "anya" } }, 0,
            "transport", "Не удалось сохранить" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because a successful answer replaces the session's user and the checks below
        // need the old one.
        const User before = *session->user.peek();
        doc().click(editButton(c.field));
        Node field = editor(c.field);
        ASSERT_TRUE(doc().isFocused(field)) << "the editor takes the focus";
        // The editor opens with the current value in it, so it is emptied before typing; otherwise
        // the typed text would be added to that value.
        doc().clear(field);
        doc().type(field, c.typed);
        EXPECT_EQ(field.value(), c.shownWhileTyping);
        // Earlier cases have already sent requests, so one Enter is checked as one more than
        // before.
        const std::size_t sentBefore = http().sent.size();
        doc().pressKey(field, "Enter");
        ASSERT_EQ(http().sent.size(), sentBefore + 1);
        const HttpRequest& request = http().sent.back();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.url, apiBaseUrl() + c.path);
        // A request without a body is read as JSON null, which fails the comparison instead of
        // throwing in the parser.
        EXPECT_EQ(nlohmann::json::parse(request.body.value_or("null")), c.body);
        // The word "saved" becomes a full user made from the old one and the sent body;
        // "transport" makes the request fail without a status, so that case's 0 is never used.
        const std::string reply = c.answer == "saved" ? savedAs(before, c.body) : c.answer;
        if (reply == "transport")
            failNext();
        else
            answer(c.path, c.status, reply);

        if (!c.error) {
            EXPECT_FALSE(doc().findByRole("textbox", c.field)) << "the editor closed";
            EXPECT_FALSE(errorLine());
            // A 200 with no body still counts as saved, but there is no user in it to take over,
            // so "Аня" never reaches the session.
            if (reply.empty())
                EXPECT_EQ(*session->user.peek(), before) << "an empty answer leaves the user as it was";
            else
                EXPECT_EQ(*session->user.peek(), nlohmann::json::parse(reply).get<User>());
        } else {
            EXPECT_EQ(errorText(), c.error);
            EXPECT_EQ(*session->user.peek(), before) << "the field keeps its old value";
            ASSERT_TRUE(doc().findByRole("textbox", c.field)) << "the editor stays open";
            EXPECT_EQ(editor(c.field).value(), c.shownWhileTyping) << "with its draft";
            // The editor is still open after a refusal. Escape closes it and drops the draft, so
            // the next case starts again from its edit button.
            doc().pressKey(editor(c.field), "Escape");
        }
    }
    // What the saves left behind is what every view shows.
    EXPECT_EQ(rowValue("Отображаемое имя"), "Анна Петрова");
    EXPECT_EQ(MemoryDocument::attribute(doc().getByClass("profile-name"), "title"), "Анна Петрова");
    EXPECT_EQ(rowValue("Имя пользователя"), "anna.p");
    EXPECT_TRUE(doc().getByText("@anna.p"));
    EXPECT_TRUE(doc().getByText("Ничего не указано"));
}

// Counts pieces, not bytes: "ж" is two bytes in UTF-8 but one UTF-16 unit, so 65 of them are a
// length of 65.
std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

TEST_F(ProfileSectionTest, ALengthTheServiceRefusesIsNotSentAndTheRuleShowsUnderTheField)
{
    struct Case {
        const char* name;
        const char* field;
        std::string typed;
        const char* rule; // null: sent
    };
    // Display names are trimmed before they are counted: three blanks are a length of 0, and 64
    // letters with four spaces around them still pass. 63 letters and an emoji make 63 + 2 = 65,
    // one too many. Each limit is tried on both sides: 64 and 65, 190 and 191.
    const Case cases[] = {
        { "a blank display name", "Отображаемое имя", "   ", "От 1 до 64 символов" },
        { "a display name of 65", "Отображаемое имя", repeated("ж", 65), "От 1 до 64 символов" },
        // The service counts UTF-16 units: a character outside the BMP is two.
        { "a display name of 63 and an emoji", "Отображаемое имя", repeated("ж", 63) + "\U0001F600", "От 1 до 64 символов" },
        { "a display name of 64 with spaces around", "Отображаемое имя", "  " + repeated("ж", 64) + "  ", nullptr },
        { "an about text of 191", "О себе", repeated("я", 191), "До 190 символов" },
        { "an about text of 190", "О себе", repeated("я", 190), nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc().click(editButton(c.field));
        doc().clear(editor(c.field));
        doc().type(editor(c.field), c.typed);
        doc().pressKey(editor(c.field), "Enter");
        // A length within the rule is sent. The request is then failed on purpose, which keeps the
        // user unchanged and the editor open, and Escape closes it for the next case.
        if (!c.rule) {
            ASSERT_EQ(http().pending.size(), 1u);
            EXPECT_FALSE(doc().findByClass("profile-field-error"));
            failNext();
            doc().pressKey(editor(c.field), "Escape");
            continue;
        }
        EXPECT_TRUE(http().pending.empty()) << "nothing is sent";
        // This also holds right after a case whose request failed, since opening an editor drops
        // the earlier error.
        EXPECT_FALSE(errorLine()) << "the line under \"О себе\" is for the service's refusals";
        Node line = doc().getByClass("profile-field-error");
        EXPECT_EQ(MemoryDocument::textOf(line), c.rule);
        // The rule is a sibling of the element around the input, so the input's grandparent is the
        // rule's parent.
        EXPECT_EQ(MemoryDocument::parentOf(line), MemoryDocument::parentOf(MemoryDocument::parentOf(editor(c.field))))
            << "under the field being edited";
        doc().pressKey(editor(c.field), "Escape");
        EXPECT_FALSE(doc().findByClass("profile-field-error")) << "it goes with the editor";
    }
}

TEST_F(ProfileSectionTest, TheLengthRuleGoesOnceTheFieldKeepsItAndAServiceRefusalKeepsItsText)
{
    // An earlier refusal of the service goes when a save is held back on this side.
    doc().click(editButton("Отображаемое имя"));
    // Typing adds to the opened value: the draft is now "Анна!", which is valid and so is sent.
    doc().type(editor("Отображаемое имя"), "!");
    doc().pressKey(editor("Отображаемое имя"), "Enter");
    answer("/users/me", 500);
    ASSERT_EQ(errorText(), "Не удалось сохранить");
    // An empty draft breaks the length rule, so the second Enter sends nothing. The old refusal
    // has to go here, or both errors would show at once.
    doc().clear(editor("Отображаемое имя"));
    doc().pressKey(editor("Отображаемое имя"), "Enter");
    EXPECT_FALSE(errorLine());
    ASSERT_TRUE(doc().findByText("От 1 до 64 символов"));

    doc().type(editor("Отображаемое имя"), " ");
    EXPECT_TRUE(doc().findByText("От 1 до 64 символов")) << "still blank";
    doc().type(editor("Отображаемое имя"), "Аня");
    EXPECT_FALSE(doc().findByText("От 1 до 64 символов")) << "gone at the keystroke that makes it valid";
    // The draft is now a space, "Аня" and 62 more letters: 3 + 62 = 65 after trimming, one over
    // the limit. Typing alone does not bring the rule up, only the Enter below does.
    doc().type(editor("Отображаемое имя"), repeated("я", 62));
    EXPECT_FALSE(doc().findByText("От 1 до 64 символов")) << "shown again only by the next save";
    doc().pressKey(editor("Отображаемое имя"), "Enter");
    EXPECT_TRUE(doc().findByText("От 1 до 64 символов"));
    EXPECT_TRUE(http().pending.empty());
}

TEST_F(ProfileSectionTest, OneSaveAtATimeWithTheButtonShowingIt)
{
    doc().click(editButton("О себе"));
    Node field = editor("О себе");
    doc().type(field, "На связи вечером");
    // The first Enter starts the save; the second comes while its request is still unanswered and
    // must be ignored.
    doc().pressKey(field, "Enter");
    doc().pressKey(field, "Enter");
    // While a save is under way the button's caption is three dots, which is how it is found here.
    Node save = doc().getByText("...");
    EXPECT_TRUE(MemoryDocument::isDisabled(save));
    doc().click(save);
    EXPECT_EQ(http().countSentTo("/users/me"), 1u) << "two quick Enters and a click send one request";

    // The answer ends the save: the new text is shown and the waiting caption is gone.
    answer("/users/me", 200, annaWith("statusText", "На связи вечером"));
    EXPECT_TRUE(doc().getByText("На связи вечером"));
    EXPECT_FALSE(doc().findByText("..."));
}

TEST_F(ProfileSectionTest, CancelClosesTheEditorAndTheErrorStaysUntilTheNextEdit)
{
    doc().click(editButton("Имя пользователя"));
    doc().type(editor("Имя пользователя"), "x");
    doc().click(doc().getByText("Сохранить"));
    answer("/users/me/username", 409, R"({"code":"USERNAME_TAKEN"})");
    ASSERT_EQ(errorText(), "Это имя уже занято");

    // Cancel drops the draft "annax" but not the refusal, so the row goes back to the session's
    // "anna" with the error still in view.
    doc().click(doc().getByText("Отмена"));
    EXPECT_FALSE(doc().findByRole("textbox", "Имя пользователя"));
    EXPECT_EQ(rowValue("Имя пользователя"), "anna");
    EXPECT_EQ(errorText(), "Это имя уже занято") << "cancel keeps the error line";

    // Opening another editor drops the error; opening a third drops the second's draft.
    doc().click(editButton("Отображаемое имя"));
    EXPECT_FALSE(errorLine());
    EXPECT_EQ(editor("Отображаемое имя").value(), "Анна");
    doc().type(editor("Отображаемое имя"), " draft");
    // One editor is open at a time. Switching closes the display name's editor without saving, so
    // " draft" is neither shown in the row nor sent.
    doc().click(editButton("О себе"));
    EXPECT_FALSE(doc().findByRole("textbox", "Отображаемое имя"));
    EXPECT_EQ(rowValue("Отображаемое имя"), "Анна");
    EXPECT_EQ(editor("О себе").value(), "");
    EXPECT_TRUE(http().pending.empty());
}

TEST_F(ProfileSectionTest, AnAnswerAfterSignOutDoesNotBringTheUserBack)
{
    doc().click(editButton("Отображаемое имя"));
    doc().type(editor("Отображаемое имя"), "2");
    // The save is left unanswered here, so two requests are open once the sign-out is sent.
    doc().pressKey(editor("Отображаемое имя"), "Enter");
    Node signOut = doc().getByText("Выйти из аккаунта");
    doc().click(signOut);
    EXPECT_TRUE(MemoryDocument::isDisabled(signOut)) << "one sign-out at a time";
    doc().click(signOut);
    EXPECT_EQ(http().countSentTo("/auth/logout"), 1u);

    // The sign-out is answered first although it was sent second; the save's answer then comes
    // when there is no user any more.
    answerTo("/auth/logout", 200, "{}");
    EXPECT_EQ(session->status.peek(), SessionStatus::Unauthenticated);
    EXPECT_FALSE(doc().findByClass("profile-section")) << "nothing of the user is drawn any more";
    // A complete, valid user arrives too late. Storing it without checking the session would sign
    // the user in again on screen.
    answerTo("/users/me", 200, annaWith("displayName", "Анна2"));
    EXPECT_FALSE(session->user.peek().has_value());
}

}
}
