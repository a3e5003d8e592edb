#include "chat/StickerPicker.h"

#include "chat/StickerCatalogue.h"
#include "dom/Builder.h"
#include "keyboard/ArrowNavigation.h"
#include "keyboard/EscapeLayers.h"
#include "look/ModalDialog.h"

#include <memory>
#include <utility>

namespace tovik {

using dom::El;
using dom::el;
using dom::Event;
using dom::Node;

dom::Node stickerPicker(std::function<void(const std::string& stickerId)> pick, std::function<void()> close,
    std::vector<dom::Node> exempt)
{
    // A press travels from the element pressed up to the window. Presses inside the panel (or on
    // an exempt control) mark themselves on the way, so the window's watcher knows to leave them.
    auto pressInside = std::make_shared<bool>(false);
    auto markInside = [pressInside](Event&) { *pressInside = true; };

    El grid = el("div").cls("sticker-grid");
    arrowsThroughGrid(grid, "sticker-cell", stickerGridColumns);
    for (const Sticker& sticker : stickerCatalogue) {
        std::string id(sticker.id);
        std::string label(sticker.label);
        El cell = el("button");
        // Opened from the keyboard, the picker is used from the keyboard: its first sticker takes
        // the focus.
        if (&sticker == &stickerCatalogue.front())
            cell.autofocus();
        grid.child(cell
                       .cls("sticker-cell")
                       .attr("type", "button")
                       .attr("title", label)
                       .child(el("img").attr("src", stickerImagePath(id)).attr("alt", label).attr("draggable", "false"))
                       .onClick([pick, id] { pick(id); }));
    }
    El panel = modalDialog("Стикеры")
                   .cls("sticker-picker")
                   .on("mousedown", markInside)
                   .child(el("div").cls("group-caption sticker-caption").text("Стикеры"))
                   .child(grid);

    for (const Node& control : exempt)
        dom::on(control, "mousedown", markInside);
    dom::onWindow("mousedown", [pressInside, close](Event&) {
        if (std::exchange(*pressInside, false))
            return;
        close();
    });
    closeOnEscape([close, exempt] {
        close();
        if (!exempt.empty())
            exempt.front().focus();
    });
    return panel;
}

}
