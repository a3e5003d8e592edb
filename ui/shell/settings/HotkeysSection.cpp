/*
 * Builds the hotkeys section as a heading over the node that shortcutSheet returns, keeping no
 * state.
 */
#include "shell/settings/HotkeysSection.h"

#include "dom/Builder.h"
#include "shell/ShortcutSheet.h"

namespace tovik {

using dom::el;

dom::Node hotkeysSection()
{
    return el("div")
        .cls("hotkeys-section")
        .child(el("h3").cls("settings-heading").text("Горячие клавиши"))
        .child(shortcutSheet());
}

}
