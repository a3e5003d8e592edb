/*
 * Draws the shortcut table as headed groups of key caps and labels, either as a bare block or
 * inside a modal panel. The dialog keeps no open state of its own: its closing paths run the
 * `close` it was given, and the caller decides what that removes.
 */
#include "shell/ShortcutSheet.h"

#include "dom/Builder.h"
#include "keyboard/EscapeLayers.h"
#include "look/DimmingLayer.h"
#include "look/IconButton.h"
#include "look/LookIcons.h"
#include "look/ModalDialog.h"
#include "shell/Shortcuts.h"


namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

Node shortcutLine(const Shortcut& shortcut)
{
    El keys = el("dt").cls("shortcut-keys");
    // The plus goes before each key but the first: {"Ctrl", "K"} reads Ctrl + K, while the single
    // entry "↑ ↓" gets none.
    for (std::size_t i = 0; i < shortcut.keys.size(); ++i) {
        if (i > 0)
            keys.child(el("span").cls("shortcut-plus").attr("aria-hidden", "true").text("+"));
        keys.child(el("kbd").cls("shortcut-key").text(shortcut.keys[i]));
    }
    return el("div").cls("shortcut-line").child(keys).child(el("dd").cls("shortcut-label").text(shortcut.label));
}

}

Node shortcutSheet()
{
    El sheet = el("div").cls("shortcut-sheet");
    const auto& table = shortcutTable();
    // The outer loop has no step of its own because the inner one advances `i`. A row always
    // matches its own group, so each pass consumes at least one row; the ten navigation rows take
    // `i` from 0 to 10, where the messages section starts.
    for (std::size_t i = 0; i < table.size();) {
        const std::string& group = table[i].group;
        El lines = el("dl").cls("shortcut-lines");
        for (; i < table.size() && table[i].group == group; ++i)
            lines.child(shortcutLine(table[i]));
        sheet.child(el("section").cls("shortcut-group").child(el("h4").cls("group-caption shortcut-group-heading").text(group)).child(lines));
    }
    return sheet;
}

Node shortcutSheetDialog(std::function<void()> close)
{
    closeOnEscape(close);
    El panel = modalDialog("Горячие клавиши")
                   .cls("shortcut-sheet-panel")
                   .child(el("div")
                              .cls("shortcut-sheet-header")
                              .child(el("h2").cls("dialog-title").text("Горячие клавиши"))
                              .child(iconButton("Закрыть", crossIcon(18)).autofocus().onClick(close)))
                   // It scrolls in a small window, and takes the focus for its keys to scroll it.
                   .child(el("div").cls("shortcut-sheet-body").attr("tabindex", "0").child(shortcutSheet()));
    return dimmingLayer(panel, close).cls("shortcut-sheet-layer");
}

}
