/*
 * Feeds window key presses through the shortcut table and cancels a press only after `act` reports
 * that it was handled.
 */
#include "shell/ShortcutKeys.h"

#include "dom/Builder.h"

namespace tovik {

void watchShortcuts(std::function<bool(ShortcutAction)> act)
{
    dom::onWindow("keydown", [act = std::move(act)](dom::Event& event) {
        if (event.isComposing || event.defaultPrevented)
            return;
        const auto action = shortcutFor(event);
        if (action && act(*action))
            event.preventDefault();
    });
}

}
