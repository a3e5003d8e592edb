#pragma once

#include "dom/Node.h"
#include "session/SessionStore.h"

namespace tovik {

// "Мой профиль": the signed-in user's header, the "О себе" text, the account block with the
// display name and username edited in place against the service, and "Выйти из аккаунта". Draws
// nothing while no user is signed in. Build inside a view.
dom::Node profileSection(SessionStore& session);

}
