/*
 * Builds a switch row that stores no state: what it shows is read through on, and a click passes
 * the opposite value to set.
 */
#include "shell/settings/ToggleRow.h"

#include "dom/Builder.h"

namespace tovik {

using dom::el;

dom::Node toggleRow(ToggleChoice choice)
{
    // The handlers outlive this call, so they take copies of the functions, not references into
    // choice.
    auto on = choice.on;
    auto set = choice.set;
    // An empty std::function throws when called, so a missing condition becomes one that is always
    // true.
    auto enabled = choice.enabled ? choice.enabled : [] { return true; };
    return el("button")
        .cls("toggle-row")
        .attr("type", "button")
        .attr("role", "switch")
        .attr("aria-label", choice.label)
        .bindAttr("aria-checked", [on] { return std::optional<std::string>(on() ? "true" : "false"); })
        .bindDisabled([enabled] { return !enabled(); })
        .onClick([on, set] { set(!untrack(on)); })
        .child(el("span")
                   .cls("toggle-row-text")
                   .child(el("span").cls("toggle-row-label").text(choice.label))
                   .child(el("span").cls("toggle-row-hint").bindText(choice.hint)))
        .child(el("span").cls("toggle-switch").bindClass("is-on", on).child(el("span").cls("toggle-knob")));
}

}
