/*
 * Wraps an icon in a span whose title and aria-label carry the same name.
 */
#include "look/NamedIcon.h"

namespace tovik {

dom::El namedIcon(const std::string& name, dom::Node icon)
{
    return dom::el("span").attr("role", "img").attr("title", name).attr("aria-label", name).child(icon);
}

}
