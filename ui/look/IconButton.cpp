/*
 * Builds an icon button with type "button", so that pressing it inside a form does not submit the
 * form.
 */
#include "look/IconButton.h"

namespace tovik {

dom::El iconButton(const std::string& title, dom::Node icon)
{
    return dom::el("button").cls("icon-button").attr("type", "button").attr("title", title).attr("aria-label", title).child(icon);
}

}
