/*
 * Binds one text function to both an element's content and its title, so the two change together.
 */
#include "look/CutName.h"

#include <optional>

namespace tovik {

dom::El cutName(const std::string& tag, const std::string& classes, std::function<std::string()> text)
{
    dom::El name = dom::el(tag).cls(classes).bindText(text);
    name.bindAttr("title", [text = std::move(text)] { return std::optional<std::string>(text()); });
    return name;
}

}
