/*
 * Builds the sign-in screen's node tree and ties it to one shared form object and to the session
 * store. Typed text goes into the form's fields, and bindings read it back for the inputs, the
 * hint under the username and the submit button. Both a click on the button and Enter arrive as
 * the form's submit event, which checks the fields and calls the store. The outcome comes back
 * through the store's busy and error fields, not through a return value. Closures hold the form by
 * shared pointer but the session by reference, so the session must outlive the screen.
 */
#include "session/SignInScreen.h"

#include "dom/Builder.h"
#include "session/SignInErrors.h"
#include "session/SignInForm.h"
#include "session/TextRules.h"
#include "session/UsernameAlphabet.h"
#include "session/WaveBackdrop.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

using FormPtr = std::shared_ptr<SignInForm>;

// Switching tabs keeps every text and removes the error.
void switchTo(SessionStore& session, const FormPtr& form, SignInMode mode)
{
    form->mode.set(mode);
    session.clearError();
}

// Ties an input and a form field together in both directions. The listener and the binding keep a
// reference to the field, so it must outlive the input; the callers here pass members of the form,
// which the card's closures keep alive.
El textField(const std::string& placeholder, const std::string& type, Field<std::string>& value,
    std::function<std::string(const std::string&)> transform = nullptr)
{
    El input = el("input").cls("text-field").attr("type", type).attr("placeholder", placeholder);
    Node node = input.node();
    // The text is stored after the transform, and the binding below writes the stored text back:
    // with lowerText, typing "An" leaves "an" both in the field and on the screen.
    input.on("input", [node, &value, transform = std::move(transform)](dom::Event&) {
        value.set(transform ? transform(node.value()) : node.value());
    });
    input.bindValue([&value] { return value.get(); });
    return input;
}

El linkButton(const std::string& label, std::function<void()> action)
{
    // Inside a form, a button without a type submits it; "button" keeps a link such as the
    // footer's from sending the form. A null action leaves the button without a listener.
    El button = el("button").cls("link-button").attr("type", "button").text(label);
    if (action)
        button.onClick(std::move(action));
    return button;
}

El tabButton(SessionStore& session, const FormPtr& form, SignInMode mode, const std::string& label)
{
    return el("button")
        .cls("tab-button")
        .attr("type", "button")
        .text(label)
        .bindClass("is-open", [form, mode] { return form->mode.get() == mode; })
        .onClick([&session, form, mode] { switchTo(session, form, mode); });
}

// The futures returned by the store are dropped on purpose: the screen follows busy and error
// instead. The fields are read with peek because this runs from an event and has no binding to
// keep up to date.
void submit(SessionStore& session, const FormPtr& form)
{
    // The store ignores a second submission while one is pending; so does the disabled button.
    if (!submitAllowed(*form, session.busy.peek()))
        return;
    // The identifier is trimmed here, while registrationPayload does the trimming for the other
    // tab. Neither path alters the password.
    if (form->mode.peek() == SignInMode::Login)
        session.login(trimText(form->identifier.peek()), form->password.peek());
    else
        session.registerAccount(registrationPayload(*form));
}

Node tickedBox()
{
    Node box = el("input").attr("type", "checkbox");
    box.setChecked(true);
    return box;
}

// The registration's username field and, while the name holds a character the service's rule
// refuses (a Cyrillic letter, say), the characters the rule takes: its refusal alone would say only
// that a letter is missing.
Node usernameField(const FormPtr& form)
{
    El place = el("div").cls("signin-username").child(textField("Имя пользователя", "text", form->username, lowerText)
                                                          .attr("autocomplete", "username")
                                                          .attr("autocapitalize", "none")
                                                          .attr("spellcheck", "false"));
    // An empty name passes the check, so an untouched field shows no hint. "борис" brings the hint
    // up, and " boris_1 " does not, since the check ignores white space around the name.
    place.show([form] { return !usernameInAlphabet(form->username.get()); }, [] {
        return Node(el("div").cls("signin-hint").attr("role", "status").text("Только латинские буквы, цифры, точка и подчёркивание"));
    });
    return place;
}

// The fields of the open tab, built afresh on each switch (so the first one takes the focus)
// from the texts the form keeps.
Node tabFields(const FormPtr& form, SignInMode mode)
{
    // Both tabs bind their password input to the same form field, so a password typed on one is
    // already there on the other.
    El fields = el("div").cls("signin-fields");
    if (mode == SignInMode::Login) {
        fields.child(textField("Email или имя пользователя", "text", form->identifier).attr("autocomplete", "username").autofocus());
        fields.child(textField("Пароль", "password", form->password).attr("autocomplete", "current-password"));
        // Shown as in the design; neither control has any effect.
        fields.child(el("div")
                         .cls("signin-options")
                         .child(el("label")
                                    .cls("signin-remember")
                                    .child(tickedBox())
                                    .child(el("span").text("Запомнить меня")))
                         .child(linkButton("Забыли пароль?", nullptr)));
    } else {
        // The "email" type brings in the browser's own check: with "anna@" the form's submit event
        // does not fire, so submit is not reached and nothing is sent.
        fields.child(textField("Email", "email", form->email).attr("autocomplete", "email").autofocus());
        fields.child(usernameField(form));
        fields.child(textField("Пароль", "password", form->password).attr("autocomplete", "new-password"));
        fields.child(textField("Код приглашения", "text", form->signupCode).attr("autocomplete", "off"));
    }
    return fields;
}

Node footer(SessionStore& session, const FormPtr& form, SignInMode mode)
{
    const bool login = mode == SignInMode::Login;
    const SignInMode other = login ? SignInMode::Register : SignInMode::Login;
    return el("div")
        .cls("signin-footer")
        .child(dom::text(login ? "Ещё нет аккаунта? " : "Уже есть аккаунт? "))
        .child(linkButton(login ? "Зарегистрироваться" : "Войти", [&session, form, other] { switchTo(session, form, other); }));
}

Node card(SessionStore& session, const FormPtr& form)
{
    El formElement = el("form").cls("signin-form");
    // Without preventDefault the browser would carry out the submission itself and leave the page.
    formElement.on("submit", [&session, form](dom::Event& event) {
        event.preventDefault();
        submit(session, form);
    });
    // The fields and the footer are chosen by mode separately, because the error and the submit
    // button between them belong to both tabs and are built once.
    formElement.choose([form] { return form->mode.get(); },
        [form](SignInMode mode) { return tabFields(form, mode); });
    formElement.show([&session] { return formatApiError(session.error.get() ? &session.error.get()->failure : nullptr).has_value(); },
        [&session] {
            // This binding reads the same error field as the condition above, so it also has to
            // give a text when the error is gone: a null pointer yields no text, which becomes an
            // empty string.
            return Node(el("div").cls("signin-error").attr("role", "alert").bindText([&session] {
                const auto& error = session.error.get();
                return formatApiError(error ? &error->failure : nullptr).value_or("");
            }));
        });
    formElement.child(el("button")
                          .cls("primary-button")
                          .attr("type", "submit")
                          .bindText([&session, form] {
                              // Busy is looked at first, so a pending request shows the waiting
                              // label whichever tab is open.
                              if (session.busy.get())
                                  return "Подождите...";
                              return form->mode.get() == SignInMode::Login ? "Войти" : "Создать аккаунт";
                          })
                          .bindDisabled([&session, form] { return !submitAllowed(*form, session.busy.get()); }));
    formElement.choose([form] { return form->mode.get(); },
        [&session, form](SignInMode mode) { return footer(session, form, mode); });

    return el("div")
        .cls("signin-card")
        .child(el("div")
                   .cls("signin-tabs")
                   .child(tabButton(session, form, SignInMode::Login, "Вход"))
                   .child(tabButton(session, form, SignInMode::Register, "Регистрация")))
        .child(formElement);
}

Node brand()
{
    // The empty alt marks the picture as decoration; the name follows as text, so a screen reader
    // says it once.
    return el("div")
        .cls("signin-brand")
        .child(el("img")
                   .cls("signin-brand-mark")
                   .attr("src", "/logo-mark.png")
                   .attr("alt", "")
                   .attr("width", "104")
                   .attr("height", "106")
                   .attr("draggable", "false"))
        .child(el("div").cls("signin-brand-name").text("Tovik"));
}

}

Node signInScreen(SessionStore& session)
{
    // Each call makes a new form, so a screen built again starts on the sign-in tab with empty
    // texts.
    auto form = std::make_shared<SignInForm>();
    return el("div")
        .cls("signin")
        .child(waveBackdrop())
        .child(brand())
        .child(card(session, form));
}

}
