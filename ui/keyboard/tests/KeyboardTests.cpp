/*
 * Checks the keyboard helpers at two levels: chord matching and the arithmetic of focus steps as
 * plain tables of cases, then arrow keys and Escape on views shown in an in-memory page. The page
 * tests run as one sequence of presses, so an expectation often depends on where the presses
 * before it left the focus or which layers they closed.
 */
#include "dom/TestPage.h"
#include "keyboard/ArrowNavigation.h"
#include "keyboard/EscapeLayers.h"
#include "keyboard/KeyChord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik {
namespace {

using dom::El;
using dom::el;
using dom::MemoryDocument;
using dom::Node;

// metaKey is not a parameter and keeps the event's default; the check of the Command key sets it
// itself.
dom::Event keyEvent(std::string key, std::string code, bool ctrl, bool alt, bool shift)
{
    dom::Event event;
    event.type = "keydown";
    event.key = std::move(key);
    event.code = std::move(code);
    event.ctrlKey = ctrl;
    event.altKey = alt;
    event.shiftKey = shift;
    return event;
}

TEST(KeyChord, MatchesExactModifiersByKeyOrByPhysicalKey)
{
    KeyChord mute;
    mute.ctrl = true;
    mute.shift = true;
    mute.keys = { "M", "m" };
    mute.codes = { "KeyM" };
    KeyChord zoom;
    zoom.ctrl = true;
    // With anyShift the state of Shift is not compared, so this one chord covers both "=" and the
    // shifted "+".
    zoom.anyShift = true;
    zoom.keys = { "=", "+" };
    struct Case {
        const char* what;
        // A reference, so a chord has to outlive the table; both are locals declared before it.
        const KeyChord& chord;
        dom::Event event;
        bool matches;
    };
    const std::vector<Case> cases {
        { "latin layout", mute, keyEvent("M", "KeyM", true, false, true), true },
        { "russian layout types Ь on that key", mute, keyEvent("Ь", "KeyM", true, false, true), true },
        { "without Shift", mute, keyEvent("m", "KeyM", true, false, false), false },
        { "with Alt too", mute, keyEvent("M", "KeyM", true, true, true), false },
        { "another key", mute, keyEvent("N", "KeyN", true, false, true), false },
        { "Ctrl+=", zoom, keyEvent("=", "Equal", true, false, false), true },
        { "Ctrl++ typed with Shift", zoom, keyEvent("+", "Equal", true, false, true), true },
        { "= without Ctrl", zoom, keyEvent("=", "Equal", false, false, false), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.chord.matches(c.event), c.matches) << c.what;
    dom::Event command = keyEvent("M", "KeyM", true, false, true);
    // Key, code and the other modifiers all fit the chord, so metaKey alone decides this result.
    command.metaKey = true;
    EXPECT_FALSE(mute.matches(command)) << "the Command key is the system's";
}

// A step that would leave the items has no target instead of being clamped to the nearest end: 17
// + 4 = 21 among 20 items leads nowhere, while 2 - 2 = 0 still reaches the first of five.
TEST(FocusStep, LeadsWithinTheItemsOrNowhere)
{
    using From = dom::FocusStep::From;
    struct Case {
        std::size_t count;
        std::optional<std::size_t> focused;
        dom::FocusStep step;
        std::optional<std::size_t> target;
    };
    // A relative step needs a focused item to start from, while First and Last do not; with no
    // items even First has no target.
    const std::vector<Case> cases {
        { 5, 2, { From::Focused, 1 }, 3 },
        { 5, 2, { From::Focused, -2 }, 0 },
        { 5, 4, { From::Focused, 1 }, std::nullopt },
        { 5, 0, { From::Focused, -1 }, std::nullopt },
        { 5, std::nullopt, { From::Focused, 1 }, std::nullopt },
        { 5, std::nullopt, { From::First, 0 }, 0 },
        { 5, 1, { From::Last, 0 }, 4 },
        { 20, 17, { From::Focused, 4 }, std::nullopt },
        { 0, std::nullopt, { From::First, 0 }, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dom::focusStepTarget(c.count, c.focused, c.step), c.target) << c.count << " items, step " << c.step.offset;
}

class KeyboardPage : public ::testing::Test {
protected:
    dom::TestPage page;
    MemoryDocument& doc() { return page.document; }
    // Says in words that nothing has the focus, so that textOf is not asked about a missing
    // element and a failed comparison reads clearly.
    std::string focusedText() { return doc().activeElement() ? MemoryDocument::textOf(doc().activeElement()) : "(nothing)"; }
};

// Of the four buttons the second is disabled and the third lies one element deeper, so the stops
// are the first, third and fourth. The input lacks the item class and is not a stop.
TEST_F(KeyboardPage, ArrowsMoveThroughAListSkippingDisabledItemsAndStopAtTheEnds)
{
    page.show([] {
        El list = el("div");
        // Called before the rows are added, which works because the items are looked up at each
        // key press and not when the listener is attached.
        arrowsThroughList(list, "row");
        list.child(el("button").cls("row").text("Анна"))
            .child(el("button").cls("row").text("Борис").disabled())
            .child(el("div").child(el("button").cls("row").text("Вера")))
            .child(el("input").attr("type", "text").attr("placeholder", "Поле"))
            .child(el("button").cls("row").text("Глеб"));
        return list.node();
    });
    doc().getByText("Анна").focus();
    doc().pressKey(doc().activeElement(), "ArrowDown");
    EXPECT_EQ(focusedText(), "Вера") << "a disabled row is passed over; nested rows count";
    doc().pressKey(doc().activeElement(), "ArrowDown");
    EXPECT_EQ(focusedText(), "Глеб");
    doc().pressKey(doc().activeElement(), "ArrowDown");
    EXPECT_EQ(focusedText(), "Глеб") << "the last row stays";
    doc().pressKey(doc().activeElement(), "Home");
    EXPECT_EQ(focusedText(), "Анна");
    // Stepping up from the first row has no target, and the focus does not go round to the last
    // one.
    doc().pressKey(doc().activeElement(), "ArrowUp");
    EXPECT_EQ(focusedText(), "Анна");
    doc().pressKey(doc().activeElement(), "End");
    EXPECT_EQ(focusedText(), "Глеб");
    // If the modifier were ignored, this press would move the focus up to the nested row.
    doc().pressKeys(doc().activeElement(), "Alt+ArrowUp");
    EXPECT_EQ(focusedText(), "Глеб") << "a chord with a modifier is the window's, not the list's";

    Node field = doc().getByPlaceholder("Поле");
    field.focus();
    // The key reaches the list's listener too, but the focus is on no item, so the listener
    // returns before it moves the focus or calls preventDefault.
    doc().pressKey(field, "ArrowUp");
    EXPECT_TRUE(doc().isFocused(field)) << "a field inside the list keeps its own arrows";
}

// Ten cells in rows of 4 make the rows 0 to 3, 4 to 7, and a short last one with 8 and 9.
TEST_F(KeyboardPage, ArrowsMoveThroughAGridByCellsAndRows)
{
    page.show([] {
        El grid = el("div");
        arrowsThroughGrid(grid, "cell", 4);
        for (int i = 0; i < 10; ++i)
            grid.child(el("button").cls("cell").text(std::to_string(i)));
        return grid.node();
    });
    doc().getByText("1").focus();
    // Starting at 1, right gives 2 and down gives 2 + 4 = 6. Down again would be 10, past the last
    // cell, so the focus stays instead of landing in the short row. Left gives 5, up gives 1, and
    // another up would be -3, so it stays again. From 9, reached by End, up gives 5.
    const std::vector<std::pair<std::string, std::string>> moves {
        { "ArrowRight", "2" }, { "ArrowDown", "6" }, { "ArrowDown", "6" }, { "ArrowLeft", "5" }, { "ArrowUp", "1" },
        { "ArrowUp", "1" }, { "End", "9" }, { "ArrowUp", "5" }, { "Home", "0" },
    };
    for (const auto& [key, expected] : moves) {
        doc().pressKey(doc().activeElement(), key);
        EXPECT_EQ(focusedText(), expected) << key;
    }
}

TEST_F(KeyboardPage, EscapeClosesOnlyTheLayerOpenedLastAndLeavesKeysAlreadyTaken)
{
    Field<bool> lowerOpen { true };
    Field<bool> upperOpen { true };
    std::vector<std::string> closed;
    page.show([&] {
        return el("div")
            .show([&] { return lowerOpen.get(); },
                [&] {
                    // The lower view is built first and so registers first, which leaves the upper
                    // view's layer on top.
                    closeOnEscape([&] {
                        closed.push_back("lower");
                        lowerOpen.set(false);
                    });
                    // The input's own listener runs before the one on the window, because the
                    // event bubbles outwards; by then the press is already marked as taken.
                    return el("div").child(el("input").attr("type", "text").attr("placeholder", "Редактор").on("keydown", [](dom::Event& event) {
                        if (event.key == "Escape")
                            event.preventDefault();
                    })).node();
                })
            .show([&] { return upperOpen.get(); },
                [&] {
                    closeOnEscape([&] {
                        closed.push_back("upper");
                        upperOpen.set(false);
                    });
                    return el("button").text("Верхний").node();
                })
            .node();
    });
    // Both layers listen on the window and hear this one press, yet only the upper may close.
    doc().pressKey(doc().body(), "Escape");
    EXPECT_EQ(closed, (std::vector<std::string> { "upper" }));
    // The lower layer is now on top and would close, were it not for preventDefault in the input's
    // listener.
    doc().pressKey(doc().getByPlaceholder("Редактор"), "Escape");
    EXPECT_EQ(closed, (std::vector<std::string> { "upper" })) << "the editor took that press";
    doc().pressKey(doc().body(), "Escape");
    // The press before this one closed the last layer, so this one must add nothing to the list.
    doc().pressKey(doc().body(), "Escape");
    EXPECT_EQ(closed, (std::vector<std::string> { "upper", "lower" }));
    EXPECT_EQ(doc().windowListenerCount(), 0u) << "the watchers go with their views";
}

}
}
