#pragma once

#include "base/Reactive.h"
#include "session/SessionStore.h"

#include <string>

namespace tovik {

enum class SignInMode { Login, Register };

// What the sign-in card holds while it is shown. The password is shared by both tabs, and
// switching tabs keeps every text.
struct SignInForm {
    Field<SignInMode> mode { SignInMode::Login };
    Field<std::string> identifier;
    Field<std::string> email;
    Field<std::string> username; // always lower case: typing stores it lower-cased
    Field<std::string> password;
    Field<std::string> signupCode;
};

// Whether the submit button is enabled (reads the fields, so a binding follows them): not busy,
// and on the sign-in tab an identifier and a password; on the registration tab an e-mail address,
// a username of at least 3 and a password of at least 8 UTF-16 code units. The identifier, e-mail
// and username count without surrounding white space; the password counts as typed.
bool submitAllowed(const SignInForm& form, bool busy);

// What registration sends: trimmed texts, the username also lower-cased, the password exactly as
// typed, and the invitation code only when something is left of it after trimming.
RegistrationPayload registrationPayload(const SignInForm& form);

}
