/*
 * Holds the window's focus as one shared reactive flag, set from the document first and then by
 * window events.
 */
#include "dom/WindowFocus.h"

#include "dom/Builder.h"
#include "dom/Document.h"

namespace tovik::dom {

Field<bool>& windowFocus()
{
    static Field<bool> focused { true };
    return focused;
}

void watchWindowFocus()
{
    windowFocus().set(document().hasFocus());
    onWindow("focus", [](Event&) { windowFocus().set(true); });
    onWindow("blur", [](Event&) { windowFocus().set(false); });
}

}
