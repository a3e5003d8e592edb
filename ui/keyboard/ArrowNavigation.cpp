/*
 * Turns a keydown inside a container into a move of the focus among its items. The three public
 * functions differ only in the shape and column count they give arrowsThrough, whose listener asks
 * stepFor for a step and hands it to focusAmong. A key that yields no step is left to the page.
 */
#include "keyboard/ArrowNavigation.h"

#include "dom/Builder.h"

#include <optional>

namespace tovik {

namespace {

enum class Shape { Column, Row, Grid };

std::optional<dom::FocusStep> stepFor(const dom::Event& event, Shape shape, int columns)
{
    using From = dom::FocusStep::From;
    // Shift counts as well, so a chord stays free for other handlers, such as those on the window.
    if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey)
        return std::nullopt;
    const std::string& key = event.key;
    if (key == "Home")
        return dom::FocusStep { From::First, 0 };
    if (key == "End")
        return dom::FocusStep { From::Last, 0 };
    const bool across = shape != Shape::Column;
    const bool down = shape != Shape::Row;
    if (across && key == "ArrowLeft")
        return dom::FocusStep { From::Focused, -1 };
    if (across && key == "ArrowRight")
        return dom::FocusStep { From::Focused, 1 };
    // With 4 columns ArrowDown on item 2 steps by 4 to item 6; in a column the step is 1.
    const int rowStep = shape == Shape::Grid ? columns : 1;
    if (down && key == "ArrowUp")
        return dom::FocusStep { From::Focused, -rowStep };
    if (down && key == "ArrowDown")
        return dom::FocusStep { From::Focused, rowStep };
    return std::nullopt;
}

void arrowsThrough(const dom::Node& container, const std::string& itemClass, Shape shape, int columns)
{
    dom::on(container, "keydown", [container, itemClass, shape, columns](dom::Event& event) {
        // Leaves alone a key that another handler took or that is part of composing text with an
        // input method.
        if (event.defaultPrevented || event.isComposing)
            return;
        auto step = stepFor(event, shape, columns);
        if (!step)
            return;
        // Only keys pressed on an item: a field inside the container keeps its own arrows.
        if (!container.focusAmong(itemClass, dom::FocusStep {}))
            return;
        container.focusAmong(itemClass, *step);
        // Also at either end, where nothing moves: the page does not scroll instead.
        event.preventDefault();
    });
}

}

void arrowsThroughList(const dom::Node& container, const std::string& itemClass)
{
    arrowsThrough(container, itemClass, Shape::Column, 1);
}

void arrowsThroughRow(const dom::Node& container, const std::string& itemClass)
{
    arrowsThrough(container, itemClass, Shape::Row, 1);
}

void arrowsThroughGrid(const dom::Node& container, const std::string& itemClass, int columns)
{
    arrowsThrough(container, itemClass, Shape::Grid, columns);
}

}
