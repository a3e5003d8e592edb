/*
 * Decides when the sign-in form may be sent and turns its registration fields into the payload for
 * the session store.
 */
#include "session/SignInForm.h"

#include "session/TextRules.h"

namespace tovik {

bool submitAllowed(const SignInForm& form, bool busy)
{
    if (busy)
        return false;
    if (form.mode.get() == SignInMode::Login)
        return !trimText(form.identifier.get()).empty() && !form.password.get().empty();
    return !trimText(form.email.get()).empty()
        && utf16Length(trimText(form.username.get())) >= 3
        && utf16Length(form.password.get()) >= 8;
}

// Uses peek where submitAllowed uses get: this is a single snapshot at submission, not something a
// binding should follow.
RegistrationPayload registrationPayload(const SignInForm& form)
{
    RegistrationPayload payload {
        trimText(form.email.peek()),
        lowerText(trimText(form.username.peek())),
        form.password.peek(),
        std::nullopt,
    };
    if (std::string code = trimText(form.signupCode.peek()); !code.empty())
        payload.signupCode = std::move(code);
    return payload;
}

}
