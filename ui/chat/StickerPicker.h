#pragma once

#include "dom/Node.h"

#include <functional>
#include <string>
#include <vector>

namespace tovik {

// The stickers a row of the picker's grid.
inline constexpr int stickerGridColumns = 4;

// The panel of the twenty stickers above the composer. A press on a cell calls `pick` with the
// sticker's id. The first sticker takes the focus; arrow keys move through the grid and Enter
// picks. While shown it watches the whole window: a mouse press outside the panel calls `close`,
// except on the `exempt` controls (the composer's sticker button, whose own press toggles the
// picker), and so does Escape anywhere, which also gives the focus back to the first exempt
// control. The watchers go with the panel.
dom::Node stickerPicker(std::function<void(const std::string& stickerId)> pick, std::function<void()> close,
    std::vector<dom::Node> exempt);

}
