/*
 * Checks which commands the edit menu offers for a click, given what the engine reports about the
 * place. Each case pairs a context with the full list expected, and the lists are compared in
 * order, so an extra or misplaced entry fails just as a missing one does.
 */
#include "window/EditMenu.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tovik::window;

TEST(EditMenu, OffersWhatAppliesWhereThePersonClicked)
{
    const EditEntry cut { EditCommand::Cut, "Вырезать" };
    const EditEntry copy { EditCommand::Copy, "Копировать" };
    const EditEntry paste { EditCommand::Paste, "Вставить" };
    // Expected in each case with an editable place, even an empty field, and in none without one.
    const EditEntry selectAll { EditCommand::SelectAll, "Выделить всё" };
    struct Case {
        const char* place;
        // A case names only the flags it sets; designated initializers leave the others at their
        // defaults.
        EditContext context;
        std::vector<EditEntry> entries;
    };
    const std::vector<Case> cases {
        { "the page away from text", {}, {} },
        { "text selected on the page", { .hasSelection = true, .canCopy = true }, { copy } },
        { "an empty field", { .editable = true, .canPaste = true }, { paste, selectAll } },
        { "a selection in a field", { .editable = true, .hasSelection = true, .canCut = true, .canCopy = true, .canPaste = true },
            { cut, copy, paste, selectAll } },
        // The engine refuses to hand out a hidden password.
        { "a selection in a password field", { .editable = true, .hasSelection = true, .canPaste = true }, { paste, selectAll } },
        { "a field whose text the engine will not change", { .editable = true, .hasSelection = true, .canCopy = true },
            { copy, selectAll } },
        // Cutting and pasting belong to fields, whatever else the engine says.
        { "page text the engine calls cuttable", { .hasSelection = true, .canCut = true, .canCopy = true, .canPaste = true },
            { copy } },
        { "a verdict to copy without a selection", { .canCopy = true }, {} },
    };
    for (const auto& c : cases) {
        const auto entries = editMenuFor(c.context);
        EXPECT_EQ(entries, c.entries) << c.place;
    }
}
