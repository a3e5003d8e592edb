#pragma once

#include "dom/Node.h"
#include "session/SessionStore.h"

namespace tovik {

// The whole-window screen shown while nobody is signed in: the brand over a two-wave backdrop and
// one card with the "Вход" and "Регистрация" tabs. It calls the session's login or register and
// shows its error as one text; its texts live as long as the screen does.
// Build inside a view (dom::View): bindings and listeners belong to the view's scope.
dom::Node signInScreen(SessionStore& session);

}
