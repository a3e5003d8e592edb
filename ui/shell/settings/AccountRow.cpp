/*
 * Builds a label-over-value row whose value is bound to a callback, so it follows changes without
 * the row being rebuilt. The row's label doubles as the accessible name of its edit button.
 */
#include "shell/settings/AccountRow.h"

#include "dom/Builder.h"

namespace tovik {

using dom::el;

dom::Node editButton(const std::string& what, std::function<void()> edit)
{
    return el("button")
        .cls("link-button settings-edit")
        .attr("type", "button")
        .attr("aria-label", "Изменить: " + what)
        .text("Изменить")
        .onClick(std::move(edit));
}

dom::Node accountRow(const std::string& label, std::function<std::string()> value, std::function<void()> edit)
{
    dom::El row = el("div")
                      .cls("account-row")
                      .child(el("div")
                                 .cls("account-row-text")
                                 .child(el("div").cls("account-row-label").text(label))
                                 .child(el("div").cls("account-row-value").bindText(std::move(value))));
    // An empty std::function tests false, so a row made with the default argument gets no button.
    if (edit)
        row.child(editButton(label, std::move(edit)));
    return row;
}

}
