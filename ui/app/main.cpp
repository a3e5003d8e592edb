#include "dom/Document.h"
#include "dom/WebDocument.h"
#include "platform/web/WebPlatform.h"
#include "session/SessionStore.h"
#include "shell/PreferencesStore.h"
#include "shell/RootShell.h"

// Starts the interface in the page: the browser's services, the document, the stores (the
// preferences read the theme before anything is drawn; the session registers for a lost sign-in
// before anything can run), then the root shell in the page's root element.
int main()
{
    using namespace tovik;
    installWebPlatform();
    dom::installWebDocument();
    // Everything below lives for the program's whole life; the page never unloads the module.
    static PreferencesStore preferences;
    SessionStore& session = sessionStore();
    static RootShell shell(dom::document().elementById("root"), session, preferences);
    return 0;
}
