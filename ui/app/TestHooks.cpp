/*
 * Publishes an object on the page's window whose signOut function ends the given session.
 */
#include "app/TestHooks.h"

#include "platform/web/JsCallback.h"

#include <emscripten/val.h>

namespace tovik {

void installTestHooks(SessionStore& session)
{
    using emscripten::val;
    // Static, because the page may call it long after this function has returned; the session must
    // live as long.
    static web::JsCallback signOut([&session](val) { session.logout(); });
    val hooks = val::object();
    hooks.set("signOut", signOut.function());
    val::global("window").set("tovikTestHooks", hooks);
}

}
