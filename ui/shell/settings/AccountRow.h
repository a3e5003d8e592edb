#pragma once

#include "dom/Node.h"

#include <functional>
#include <string>

namespace tovik {

// One line of the account block: the label above the value (cut with an ellipsis when too long)
// and, when the row is editable, "Изменить" on the right.
dom::Node accountRow(const std::string& label, std::function<std::string()> value, std::function<void()> edit = nullptr);

// "Изменить": the text button that opens an editor; `what` names the edited field for assistive
// technology.
dom::Node editButton(const std::string& what, std::function<void()> edit);

}
