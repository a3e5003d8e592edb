/*
 * Pins down where the in-memory document has to behave like a browser: address validation,
 * submitting with Enter, typing, clicks and lookups. The views come from the ordinary builder and
 * are driven through type, pressKey and click. Input handlers copy a control's value into a field
 * and bindings write the field back into the control, so several checks look at both ends of that
 * loop.
 */
#include "dom/EmailAddress.h"
#include "dom/TestPage.h"

#include <gtest/gtest.h>

using namespace tovik;
using namespace tovik::dom;

TEST(EmailAddress, FollowsTheHtmlRule)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The rule is looser than a mail server's in one way, as a domain of one label such as
    // "localhost" will do, and strict in others: domain labels may not be empty or begin or end
    // with a hyphen, an underscore is accepted only before the @, and letters outside ASCII are
    // refused on both sides.
    const Case cases[] = {
        { "anna@example.com", true },
        { "a.b+c!#$%&'*/=?^_`{|}~-@x", true },
        { "anna@localhost", true },
        { "anna@a-b.example", true },
        { "", false },
        { "@example.com", false },
        { "anna@", false },
        { "anna", false },
        { "anna@@example.com", false },
        { "an na@example.com", false },
        { "anna@-example.com", false },
        { "anna@example-.com", false },
        { "anna@example..com", false },
        { "anna@example.com.", false },
        { "anna@exa_mple.com", false },
        { "анна@example.com", false },
        { "anna@пример.рф", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidEmailAddress(c.text), c.valid) << c.text;
    // A domain label may have at most 63 characters; these two cases sit on either side of the
    // limit.
    EXPECT_TRUE(isValidEmailAddress("a@" + std::string(63, 'b')));
    EXPECT_FALSE(isValidEmailAddress("a@" + std::string(64, 'b')));
}

namespace {

// A small sign-in-like form: an e-mail field, a password, a submit button enabled by a field.
struct FormPage : TestPage {
    Field<std::string> email;
    Field<std::string> password;
    int sent = 0;

    FormPage()
    {
        show([this] {
            return el("form")
                .on("submit", [this](Event& e) {
                    // A browser would load a new page on a submit that nobody cancels; the form
                    // test ends by checking that no submit went unhandled.
                    e.preventDefault();
                    ++sent;
                })
                .child(el("input").attr("type", "email").attr("placeholder", "Email").autofocus()
                           .bindValue([this] { return email.get(); })
                           .on("input", [this](Event&) { email.set(document.getByPlaceholder("Email").value()); }))
                .child(el("input").attr("type", "password").attr("placeholder", "Пароль")
                           .bindValue([this] { return password.get(); })
                           .on("input", [this](Event&) { password.set(document.getByPlaceholder("Пароль").value()); }))
                .child(el("button").attr("type", "submit").text("Войти")
                           .bindDisabled([this] { return password.get().empty(); }));
        });
    }
};

}

TEST(MemoryDocument, EnterSubmitsOnlyThroughAnEnabledButtonAndAValidForm)
{
    FormPage page;
    Node emailField = page.document.getByPlaceholder("Email");
    Node passwordField = page.document.getByPlaceholder("Пароль");
    EXPECT_TRUE(page.document.isFocused(emailField)); // autofocus on being shown

    page.document.type(emailField, "  anna@example");
    // "anna@example" is already a valid address, so the disabled button is the only thing that can
    // stop this submit.
    page.document.pressKey(emailField, "Enter");
    EXPECT_EQ(page.sent, 0) << "the button is disabled while the password is empty";

    page.document.type(passwordField, "secret ");
    // Typing adds to what is there, giving "anna@example." with an empty last label. The password
    // is filled by now, so the button is enabled and only validation can refuse.
    page.document.type(emailField, ".");
    page.document.pressKey(passwordField, "Enter");
    EXPECT_EQ(page.sent, 0) << "\"anna@example.\" is not an e-mail address";
    EXPECT_TRUE(page.document.validationHintShown(emailField));
    // Enter was pressed in the password field; the refused submit moves the focus to the field at
    // fault.
    EXPECT_TRUE(page.document.isFocused(emailField));

    page.document.type(emailField, "com ");
    EXPECT_FALSE(page.document.validationHintShown(emailField)) << "typing hides the hint";
    EXPECT_EQ(page.email.peek(), "anna@example.com") << "e-mail fields drop white space at the ends";
    // Unlike the e-mail field, a password keeps its trailing space, which may be part of the
    // secret.
    EXPECT_EQ(page.password.peek(), "secret ");
    page.document.pressKey(passwordField, "Enter");
    EXPECT_EQ(page.sent, 1);
    page.document.click(page.document.getByText("Войти"));
    EXPECT_EQ(page.sent, 2);
    EXPECT_EQ(page.document.unhandledSubmits(), 0);
}

TEST(MemoryDocument, TypingFollowsTheValueTheViewWritesBack)
{
    TestPage page;
    Field<std::string> username;
    page.show([&] {
        // Lives only until the builder returns, so the handler below captures it by copy. ref()
        // has to come earlier in the chain than that handler, or the copy would be of an empty
        // node.
        Node input;
        return el("input").ref(input).attr("placeholder", "Имя пользователя")
            .bindValue([&] { return username.get(); })
            .on("input", [&, input](Event&) {
                std::string lower = input.value();
                // tolower is undefined for negative values other than EOF, and a plain char may be
                // negative for bytes of non-ASCII text, hence the cast to unsigned char first.
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // Setting the field runs the value binding, which replaces the typed "AnNa" in the
                // control with "anna".
                username.set(lower);
            });
    });
    Node input = page.document.getByRole("textbox", "Имя пользователя");
    page.document.type(input, "AnNa");
    EXPECT_EQ(input.value(), "anna");
    EXPECT_EQ(username.peek(), "anna");
}

TEST(MemoryDocument, ClicksBubbleAndSkipDisabledControls)
{
    TestPage page;
    std::vector<std::string> seen;
    Field<bool> locked { false };
    page.show([&] {
        return el("div").on("click", [&](Event&) { seen.push_back("card"); })
            .child(el("button").attr("title", "Профиль").bindDisabled([&] { return locked.get(); })
                       .on("click", [&](Event&) { seen.push_back("button"); })
                       .child(el("span").text("Я")))
            .child(el("label").child(el("input").attr("type", "checkbox")).child(text("Запомнить меня")));
    });
    page.document.click(page.document.getByText("Я"));
    // The click lands on the span, which has no handler, and rises through the button to the div,
    // so the inner handler comes first.
    EXPECT_EQ(seen, (std::vector<std::string> { "button", "card" }));
    locked.set(true);
    page.document.click(page.document.getByTitle("Профиль"));
    // A click on the span inside the disabled button is dropped as well, and neither click reaches
    // the div: the count stays at 2.
    page.document.click(page.document.getByText("Я"));
    EXPECT_EQ(seen.size(), 2u);

    Node box = page.document.getByRole("checkbox");
    page.document.click(page.document.getByText("Запомнить меня"));
    EXPECT_TRUE(box.checked()) << "a click on the label ticks its box";
}

TEST(MemoryDocument, FindsByRoleTitlePlaceholderAndReadsWhatIsShown)
{
    TestPage page;
    page.show([&] {
        return el("div").cls("card  open")
            .style("width", "320px")
            .child(el("button").attr("role", "tab").text("Вход"))
            .child(el("button").attr("role", "tab").text("Регистрация"))
            .child(el("p").child(text("Ещё нет аккаунта? ")).child(el("button").text("Зарегистрироваться")))
            .child(svg("svg").attr("viewBox", "0 0 400 400").child(svg("linearGradient").attr("id", "wave")));
    });
    auto& doc = page.document;
    // The third button has no role attribute of its own, so it does not count as a tab.
    EXPECT_EQ(doc.allByRole("tab").size(), 2u);
    EXPECT_EQ(doc.textOf(doc.getByRole("tab", "Регистрация")), "Регистрация");
    // The paragraph is found by its own text, without the trailing space and without the nested
    // button's text, whereas textOf includes both.
    Node footer = doc.getByText("Ещё нет аккаунта?");
    EXPECT_EQ(doc.textOf(footer), "Ещё нет аккаунта? Зарегистрироваться");
    Node card = doc.getByClass("card");
    EXPECT_TRUE(doc.hasClass(card, "open"));
    // The class text was given with two spaces; it is kept as separate names and read back joined
    // by one.
    EXPECT_EQ(doc.attribute(card, "class"), "card open");
    EXPECT_EQ(doc.style(card, "width"), "320px");
    Node gradient = doc.elementById("wave");
    // Stops the test here if the lookup failed, before tagName is asked about an empty node.
    ASSERT_TRUE(gradient);
    // SVG tag names are case-sensitive, so the capital G has to survive.
    EXPECT_EQ(doc.tagName(gradient), "linearGradient");
    // The getBy lookups throw when nothing matches, so a test that expects absence has to use
    // findBy or allBy instead.
    EXPECT_THROW(doc.getByText("Нет такого"), std::runtime_error);
}
