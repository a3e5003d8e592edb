#pragma once

#include "dom/Node.h"

#include <functional>
#include <string>

namespace tovik {

// A one-line editor in place of a shown value: the field takes the focus when shown, Enter saves
// and Escape cancels; "Сохранить" reads "..." and is disabled while `saving`.
struct InlineEditorProps {
    std::function<std::string()> value;
    std::function<void(const std::string&)> change;
    std::function<void()> save;
    std::function<void()> cancel;
    std::function<bool()> saving;
    std::string label; // what the field edits, for assistive technology
};

dom::Node inlineEditor(InlineEditorProps props);

}
