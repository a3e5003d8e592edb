#include "look/ModalDialog.h"

#include "dom/Document.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace tovik {

using dom::El;
using dom::Node;

namespace {

// The dialogs open now, the newest last.
std::vector<std::uint64_t>& openDialogs()
{
    static std::vector<std::uint64_t> open;
    return open;
}

bool isNewest(std::uint64_t id)
{
    return !openDialogs().empty() && openDialogs().back() == id;
}

void moveFocusIn(const Node& panel, DialogKind kind)
{
    if (panel.containsFocus())
        return;
    if (kind == DialogKind::Dialog) {
        std::vector<Node> stops = panel.tabStops();
        if (!stops.empty()) {
            stops.front().focus();
            return;
        }
    }
    panel.focus();
}

// Tab from the last control goes round to the first, Shift+Tab from the first (or from the panel
// itself) to the last; a Tab that starts outside the panel (a press on its plain text drops the
// focus to the page) comes back in.
void keepTabInside(const Node& panel, dom::Event& event)
{
    std::vector<Node> stops = panel.tabStops();
    if (stops.empty()) {
        event.preventDefault();
        panel.focus();
        return;
    }
    const bool inside = panel.containsFocus();
    if (!inside) {
        event.preventDefault();
        (event.shiftKey ? stops.back() : stops.front()).focus();
        return;
    }
    if (event.shiftKey) {
        const bool onStop = std::any_of(stops.begin(), stops.end(), [](const Node& stop) { return stop.containsFocus(); });
        if (!onStop || stops.front().containsFocus()) {
            event.preventDefault();
            stops.back().focus();
        }
        return;
    }
    if (stops.back().containsFocus()) {
        event.preventDefault();
        stops.front().focus();
    }
}

}

El modalDialog(const std::string& label, DialogKind kind)
{
    static std::uint64_t nextId = 1;
    const std::uint64_t id = nextId++;
    El panel = dom::el("div")
                   .attr("role", kind == DialogKind::Alert ? "alertdialog" : "dialog")
                   .attr("aria-modal", "true")
                   .attr("aria-label", label)
                   .attr("tabindex", "-1");
    const Node node = panel.node();

    const Node before = dom::document().activeElement();
    openDialogs().push_back(id);
    auto open = std::make_shared<bool>(true);
    // Once the dialog's contents are in place (and a field of it has taken the focus it asked for).
    dom::document().afterChanges([node, kind, open] {
        if (*open)
            moveFocusIn(node, kind);
    });
    dom::onWindow("keydown", [node, id](dom::Event& event) {
        if (event.key != "Tab" || event.ctrlKey || event.altKey || event.metaKey || !isNewest(id))
            return;
        keepTabInside(node, event);
    });
    onCleanup([node, before, id, open] {
        *open = false;
        auto& dialogs = openDialogs();
        dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), id), dialogs.end());
        // Still inside, or dropped to the page as the dialog left it: back where it came from.
        if (before && (node.containsFocus() || !dom::document().activeElement()))
            before.focus();
    });
    return panel;
}

bool modalDialogOpen()
{
    return !openDialogs().empty();
}

}
