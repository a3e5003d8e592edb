/*
 * Checks the text rules behind the sign-in screen with tables, then the screen itself in an
 * in-memory document. The fixture starts with a signed-out session and shows the screen; tests
 * type, click and press keys as a user would, answer requests through the page's fake platform,
 * and read back the texts, the focus and the bodies sent. The document takes the browser's part in
 * form handling, such as submitting on Enter and refusing an invalid e-mail address.
 */
#include "session/SignInErrors.h"
#include "session/SignInScreen.h"
#include "session/TextRules.h"
#include "session/UsernameAlphabet.h"

#include "api/ApiClient.h"
#include "api/TokenKeeper.h"
#include "dom/TestPage.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

// Leaving reasons out gives none at all, which is not the same as an empty list; the table below
// has a row for each.
ApiFailure apiError(int status, std::optional<std::string> code, std::optional<std::vector<std::string>> reasons = std::nullopt)
{
    ApiError error;
    error.status = status;
    error.code = std::move(code);
    error.reasons = std::move(reasons);
    return error;
}

TEST(FormatApiError, PicksTheFirstRuleThatApplies)
{
    const std::string generic = "Не удалось выполнить запрос. Сервер доступен?";
    struct Case {
        const char* name;
        std::optional<ApiFailure> error;
        std::optional<std::string> text;
    };
    // Rows carry more than one clue where precedence matters: the first failure has a 429, reasons
    // and a known code, so it gets its text only if the status is looked at first. Reasons are
    // joined with a full stop and a space, and one without a text of its own, such as TOO_LONG,
    // appears as its code.
    const Case cases[] = {
        { "no error", std::nullopt, std::nullopt },
        { "429 over reasons and code", apiError(429, "INVALID_CREDENTIALS", std::vector<std::string> { "TOO_SHORT" }),
            "Слишком много попыток. Попробуйте позже." },
        { "reasons in order, no final stop", apiError(400, "WEAK_PASSWORD", std::vector<std::string> { "TOO_SHORT", "CONTAINS_USERNAME" }),
            "Минимум 8 символов. Пароль не должен содержать имя пользователя" },
        { "unknown reason kept as its code", apiError(400, "INVALID_USERNAME", std::vector<std::string> { "BAD_CHARS", "TOO_LONG" }),
            "Только латиница в нижнем регистре, цифры, точка и подчёркивание. TOO_LONG" },
        { "known code", apiError(401, "INVALID_CREDENTIALS"), "Неверный логин или пароль" },
        { "known code, empty reasons", apiError(409, "EMAIL_TAKEN", std::vector<std::string> {}), "На этот email уже есть аккаунт" },
        { "unknown code", apiError(400, "INVALID_EMAIL"), generic },
        { "no code", apiError(500, std::nullopt), generic },
        { "transport error", ApiFailure(TransportError { "refused" }), generic },
        { "parse error", ApiFailure(ParseError { "not JSON" }), generic },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Turns the optional into the pointer formatApiError takes, with null for the row that has
        // no error.
        EXPECT_EQ(formatApiError(c.error ? &*c.error : nullptr), c.text);
    }
}

TEST(TextRules, CountTrimAndLowerAsTheBrowserDoes)
{
    EXPECT_EQ(utf16Length("abc"), 3u);
    // Each of these letters takes two bytes in UTF-8 but one UTF-16 unit, so a count of bytes
    // would give 4.
    EXPECT_EQ(utf16Length("ёж"), 2u);
    // One character outside the BMP: four bytes in UTF-8 and a surrogate pair in UTF-16, hence 2.
    EXPECT_EQ(utf16Length("😀"), 2u);
    // White space of several kinds goes from both ends, while the space between the letters stays.
    EXPECT_EQ(trimText(" \t\n\u00a0\u3000 a b \r\u2028"), "a b");
    EXPECT_EQ(trimText(" \u200b "), "\u200b") << "a zero-width space is not white space";
    EXPECT_EQ(trimText("   "), "");
    EXPECT_EQ(lowerText("AnNa_01.X"), "anna_01.x");
    EXPECT_EQ(lowerText("ЁЛКА Ǆ ΣΟΦΊΑ ÀÉ Ա"), "ёлка ǆ σοφία àé ա");
    // One character becomes two, i and a combining dot, so lower-casing can make a name longer. A
    // Turkish locale would give a plain i.
    EXPECT_EQ(lowerText("İ"), "i\u0307");
}

TEST(UsernameAlphabet, TakesWhatTheServiceRuleTakesAsTheNameIsSent)
{
    // The empty name passes because there is no character to refuse; whether a name is long enough
    // is decided by submitAllowed. In the last row the i would pass, but the bytes of the
    // combining dot do not.
    const std::pair<const char*, bool> cases[] = {
        { "", true },
        { "anna_01.x", true },
        { "  AnNa  ", true }, // sent trimmed and lower-cased
        { "\u212a", true },   // the Kelvin sign lower-cases to a Latin k
        { "борис", false },
        { "anna-b", false },
        { "an na", false },
        { "é", false },
        { "anna😀", false },
        { "\u0130", false }, // İ lower-cases to i with a combining dot
    };
    for (const auto& [name, taken] : cases)
        EXPECT_EQ(usernameInAlphabet(name), taken) << name;
}

// Shows the real screen over a real session store; only the document and the platform are fakes.
// The session is signed out before the screen is shown, so no test meets the Checking status.
class SignInScreenTest : public ::testing::Test {
protected:
    SignInScreenTest()
    {
        resetApiClient();
        tokenKeeper().reset();
        session = std::make_unique<SessionStore>();
        session->restore(); // nothing stored: signed out at once
        page.show([this] { return signInScreen(*session); });
    }

    MemoryDocument& doc() { return page.document; }
    // Looked up anew on each call, because a tab switch builds the inputs again and a node kept
    // from before would no longer be on the page.
    Node field(const std::string& placeholder) { return doc().getByPlaceholder(placeholder); }
    // Found by class, as its label changes with the tab and while a request is pending.
    Node submitButton() { return doc().getByClass("primary-button"); }
    bool submitEnabled() { return !MemoryDocument::isDisabled(submitButton()); }
    std::optional<std::string> errorText()
    {
        // No alert on the page gives none, so a test can tell a missing error from one with an
        // empty text.
        Node box = doc().findByClass("signin-error");
        return box ? std::optional(MemoryDocument::textOf(box)) : std::nullopt;
    }
    void openRegistration() { doc().click(doc().getByRole("button", "Регистрация")); }
    void fill(const std::string& placeholder, const std::string& text)
    {
        // Typing adds to what the field holds, so it is emptied first.
        doc().clear(field(placeholder));
        doc().type(field(placeholder), text);
    }
    // Parses the newest request's body, so something must have been sent before.
    nlohmann::json lastBody() { return nlohmann::json::parse(*page.platform.http.sent.back().body); }
    void failPending(int status, const std::string& body)
    {
        ASSERT_FALSE(page.platform.http.pending.empty());
        page.platform.http.respondNext(status, body);
    }

    dom::TestPage page;
    std::unique_ptr<SessionStore> session;
};

TEST_F(SignInScreenTest, StartsOnTheSignInTabWithTheBrandAndTheBackdrop)
{
    EXPECT_TRUE(MemoryDocument::hasClass(doc().getByRole("button", "Вход"), "is-open"));
    EXPECT_FALSE(MemoryDocument::hasClass(doc().getByRole("button", "Регистрация"), "is-open"));
    EXPECT_TRUE(doc().isFocused(field("Email или имя пользователя")));
    EXPECT_EQ(MemoryDocument::attribute(field("Пароль"), "type"), "password");
    EXPECT_TRUE(doc().getByRole("checkbox").checked());
    EXPECT_TRUE(doc().findByText("Запомнить меня"));
    EXPECT_TRUE(doc().findByRole("button", "Забыли пароль?"));
    EXPECT_EQ(MemoryDocument::textOf(submitButton()), "Войти");
    // Nothing has been typed yet, so the button starts disabled.
    EXPECT_FALSE(submitEnabled());
    EXPECT_FALSE(errorText());

    Node mark = doc().getByClass("signin-brand-mark");
    EXPECT_EQ(MemoryDocument::attribute(mark, "src"), "/logo-mark.png");
    EXPECT_EQ(MemoryDocument::attribute(mark, "width"), "104");
    EXPECT_EQ(MemoryDocument::attribute(mark, "height"), "106");
    EXPECT_EQ(MemoryDocument::attribute(mark, "draggable"), "false");
    EXPECT_TRUE(doc().findByText("Tovik"));

    Node waves = doc().getByClass("signin-waves");
    EXPECT_EQ(MemoryDocument::attribute(waves, "preserveAspectRatio"), "none");
    EXPECT_EQ(MemoryDocument::attribute(waves, "viewBox"), "0 0 400 400");

    openRegistration();
    EXPECT_TRUE(doc().isFocused(field("Email")));
    EXPECT_EQ(MemoryDocument::attribute(field("Email"), "type"), "email");
    EXPECT_TRUE(doc().findByPlaceholder("Код приглашения"));
    // The options under the password belong to the sign-in tab only and go away with its fields.
    EXPECT_FALSE(doc().findByText("Запомнить меня"));
    EXPECT_EQ(MemoryDocument::textOf(submitButton()), "Создать аккаунт");
    EXPECT_TRUE(doc().findByText("Уже есть аккаунт?"));
    // On the registration tab the submit button reads "Создать аккаунт" and the tab "Вход", so
    // "Войти" can only be the footer's link.
    doc().click(doc().getByRole("button", "Войти")); // the footer's link back
    EXPECT_TRUE(doc().findByText("Ещё нет аккаунта?"));
    EXPECT_EQ(MemoryDocument::textOf(submitButton()), "Войти");
}

TEST_F(SignInScreenTest, RegistrationNeedsThreeUsernameAndEightPasswordCodeUnits)
{
    openRegistration();
    struct Case {
        const char* email;
        const char* username;
        const char* password;
        bool enabled;
    };
    // Each refused row breaks one limit: "  ab  " has six characters but two after trimming, and
    // "1234567" is one short of eight. "ab😀" counts 2 + 2 = 4 and is enabled although the
    // service's alphabet refuses it, because the button looks at length alone.
    const Case cases[] = {
        { "a@b.c", "abc", "12345678", true },
        { "a@b.c", "ab", "12345678", false },
        { "a@b.c", "  ab  ", "12345678", false },
        { "a@b.c", "abc", "1234567", false },
        { "a@b.c", "abc", "😀😀😀😀", true }, // four characters, eight code units
        { "a@b.c", "ab😀", "12345678", true },
        { "   ", "abc", "12345678", false },
        { "", "abc", "12345678", false },
    };
    // The same three inputs are filled again for each row, so the button also has to follow
    // changes back and forth.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + "|" + c.username + "|" + c.password);
        fill("Email", c.email);
        fill("Имя пользователя", c.username);
        fill("Пароль", c.password);
        EXPECT_EQ(submitEnabled(), c.enabled);
    }
}

TEST_F(SignInScreenTest, SignInNeedsAnIdentifierAndAPassword)
{
    fill("Email или имя пользователя", "  \t ");
    fill("Пароль", "x");
    EXPECT_FALSE(submitEnabled());
    fill("Email или имя пользователя", "a");
    EXPECT_TRUE(submitEnabled());
    fill("Пароль", "");
    EXPECT_FALSE(submitEnabled());
    // A single space is a password here, while white space alone is no identifier.
    fill("Пароль", " ");
    EXPECT_TRUE(submitEnabled()) << "the password counts as typed";
}

TEST_F(SignInScreenTest, CapitalLettersTurnSmallAsTheyAreTyped)
{
    openRegistration();
    doc().type(field("Имя пользователя"), "An");
    EXPECT_EQ(field("Имя пользователя").value(), "an");
    // Added to the stored "an" this makes "anNA.Ё", which is lower-cased as a whole. The Cyrillic
    // letter stays: the field changes case but removes nothing.
    doc().type(field("Имя пользователя"), "NA.Ё");
    EXPECT_EQ(field("Имя пользователя").value(), "anna.ё");
}

TEST_F(SignInScreenTest, AUsernameWithLettersTheRuleRefusesSaysWhichItTakesBesideTheField)
{
    const std::string hint = "Только латинские буквы, цифры, точка и подчёркивание";
    openRegistration();
    EXPECT_FALSE(doc().findByText(hint));
    // Two letters are too few to submit, yet the hint is already there: it depends on the
    // characters, not on the length.
    doc().type(field("Имя пользователя"), "Бо");
    Node shown = doc().getByText(hint);
    EXPECT_EQ(MemoryDocument::parentOf(shown), MemoryDocument::parentOf(field("Имя пользователя"))) << "beside the field";
    EXPECT_FALSE(errorText()) << "before anything is sent";

    fill("Email", "boris@example.com");
    fill("Имя пользователя", "Борис");
    fill("Пароль", "long password");
    // The hint does not block the button, so the name is sent and the service gives its own
    // refusal.
    doc().click(submitButton());
    failPending(400, R"({"code":"INVALID_USERNAME","reasons":["BAD_CHARS","NO_LETTER"]})");
    EXPECT_EQ(errorText(), "Только латиница в нижнем регистре, цифры, точка и подчёркивание. Нужна хотя бы одна буква")
        << "the rule's own texts stay";
    EXPECT_TRUE(doc().findByText(hint));

    // Capitals and outer spaces are no reason for the hint, since they are gone from the name that
    // is sent.
    fill("Имя пользователя", " Boris_1 ");
    EXPECT_FALSE(doc().findByText(hint)) << "gone once the name holds only what the rule takes";
    doc().click(doc().getByRole("button", "Вход"));
    fill("Email или имя пользователя", "борис");
    EXPECT_FALSE(doc().findByText(hint)) << "signing in takes any identifier";
}

TEST_F(SignInScreenTest, SignInSendsTheIdentifierTrimmedAndThePasswordAsTyped)
{
    fill("Email или имя пользователя", "  anna@example.com \n");
    fill("Пароль", " secret ");
    // Enter in a field submits the form just as the button does, so both ways lead to the same
    // request.
    doc().pressKey(field("Пароль"), "Enter");
    ASSERT_EQ(page.platform.http.sent.size(), 1u);
    EXPECT_EQ(page.platform.http.sent.back().url, apiBaseUrl() + "/auth/login");
    EXPECT_EQ(lastBody(), (nlohmann::json { { "identifier", "anna@example.com" }, { "password", " secret " } }));
    // Zero means that the screen's listener stopped the browser's own submission.
    EXPECT_EQ(doc().unhandledSubmits(), 0);
}

TEST_F(SignInScreenTest, ADoubleSubmitSendsOneRequestAndTheButtonWaits)
{
    fill("Email или имя пользователя", "anna");
    fill("Пароль", "secret");
    doc().click(submitButton());
    // The button is disabled by now, and Enter tries the other way in; neither may add a request.
    doc().click(submitButton());
    doc().pressKey(field("Пароль"), "Enter");
    EXPECT_EQ(page.platform.http.sent.size(), 1u);
    EXPECT_EQ(MemoryDocument::textOf(submitButton()), "Подождите...");
    EXPECT_FALSE(submitEnabled());
    failPending(401, R"({"code":"INVALID_CREDENTIALS"})");
    EXPECT_EQ(MemoryDocument::textOf(submitButton()), "Войти");
    // A failed request must free the button again, or the user could not try a second time.
    EXPECT_TRUE(submitEnabled());
    EXPECT_EQ(field("Пароль").value(), "secret") << "nothing is cleared after a failure";
}

TEST_F(SignInScreenTest, TheErrorStaysWhileTypingAndGoesOnATabSwitchWhichKeepsTheTexts)
{
    fill("Email или имя пользователя", "anna");
    fill("Пароль", "my password");
    doc().click(submitButton());
    failPending(401, R"({"code":"INVALID_CREDENTIALS"})");
    EXPECT_EQ(errorText(), "Неверный логин или пароль");
    // Changes only the form, so the error stays until a tab switch or a new submission.
    doc().type(field("Пароль"), "!");
    EXPECT_EQ(errorText(), "Неверный логин или пароль");

    openRegistration();
    EXPECT_FALSE(errorText());
    // The registration tab shows the password typed on the sign-in tab, including the last "!",
    // because both inputs share one field.
    EXPECT_EQ(field("Пароль").value(), "my password!");
    doc().click(doc().getByRole("button", "Вход"));
    EXPECT_EQ(field("Email или имя пользователя").value(), "anna");
}

TEST_F(SignInScreenTest, RegistrationSendsTrimmedLowerCaseTextsAndLeavesOutABlankCode)
{
    openRegistration();
    fill("Email", " anna@example.com ");
    fill("Имя пользователя", " Anna ");
    fill("Пароль", " long password ");
    fill("Код приглашения", "   ");
    doc().click(submitButton());
    ASSERT_EQ(page.platform.http.sent.size(), 1u);
    EXPECT_EQ(page.platform.http.sent.back().url, apiBaseUrl() + "/auth/register");
    // The whole body is compared, so a signupCode key with an empty text would fail. The password
    // keeps its outer spaces although the other texts lose theirs.
    EXPECT_EQ(lastBody(), (nlohmann::json { { "email", "anna@example.com" }, { "username", "anna" }, { "password", " long password " } }));
    failPending(403, R"({"code":"INVALID_SIGNUP_CODE"})");
    EXPECT_EQ(errorText(), "Неверный код приглашения");

    fill("Код приглашения", " KOD-1 ");
    // Only the code was filled in again; the other texts are still in the form after the refusal,
    // so the second request can go out at once.
    doc().click(submitButton());
    // Checked while the second request is pending, before there is any answer.
    EXPECT_FALSE(errorText()) << "a new submission clears the previous error";
    EXPECT_EQ(lastBody()["signupCode"], "KOD-1");
}

TEST_F(SignInScreenTest, AnInvalidEmailSendsNothingAndShowsThePlatformHint)
{
    openRegistration();
    fill("Email", "anna@");
    fill("Имя пользователя", "anna");
    fill("Пароль", "long password");
    // The button only asks for some text in the e-mail field, so "anna@" enables it; the form's
    // own validation is what stops the submission.
    ASSERT_TRUE(submitEnabled());
    doc().click(submitButton());
    doc().pressKey(field("Пароль"), "Enter");
    EXPECT_TRUE(page.platform.http.sent.empty());
    EXPECT_TRUE(MemoryDocument::validationHintShown(field("Email")));
    // The store was not called at all, so it is not waiting for anything.
    EXPECT_FALSE(session->busy.peek());
}

TEST_F(SignInScreenTest, ReasonsFromTheServiceShowAsOneText)
{
    openRegistration();
    fill("Email", "anna@example.com");
    fill("Имя пользователя", "anna");
    // Eight characters are enough for the button; that the password contains the username is
    // judged by the service.
    fill("Пароль", "anna1234");
    doc().click(submitButton());
    failPending(400, R"({"code":"WEAK_PASSWORD","reasons":["TOO_COMMON","CONTAINS_USERNAME"]})");
    // The texts keep the order of the reasons in the answer, and the code WEAK_PASSWORD adds none
    // of its own.
    EXPECT_EQ(errorText(), "Этот пароль слишком распространён. Пароль не должен содержать имя пользователя");
}

}
}
