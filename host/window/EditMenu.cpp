#include "window/EditMenu.h"

namespace tovik::window {

std::vector<EditEntry> editMenuFor(const EditContext& context)
{
    std::vector<EditEntry> entries;
    if (context.editable && context.canCut)
        entries.push_back({ EditCommand::Cut, "Вырезать" });
    if (context.hasSelection && context.canCopy)
        entries.push_back({ EditCommand::Copy, "Копировать" });
    if (context.editable && context.canPaste)
        entries.push_back({ EditCommand::Paste, "Вставить" });
    if (context.editable)
        entries.push_back({ EditCommand::SelectAll, "Выделить всё" });
    return entries;
}

}
