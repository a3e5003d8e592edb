/*
 * Builds a text field with a save and a cancel button that holds no text of its own. Typing goes
 * out through change and comes back through the bound value, so the caller owns the draft and may
 * alter it, as ProfileEditor does when it lower-cases a username.
 */
#include "shell/settings/InlineEditor.h"

#include "dom/Builder.h"

#include <memory>

namespace tovik {

using dom::el;

dom::Node inlineEditor(InlineEditorProps props)
{
    // The bindings and handlers outlive this call, so they share one copy of the props.
    auto shared = std::make_shared<InlineEditorProps>(std::move(props));
    dom::El input = el("input")
                        .cls("text-field inline-editor-input")
                        .attr("type", "text")
                        .attr("aria-label", shared->label)
                        .attr("spellcheck", "false")
                        .autofocus();
    // A handle to the input itself, which its own handler needs to read the typed text.
    dom::Node field = input.node();
    input.bindValue([shared] { return shared->value(); })
        .on("input", [shared, field](dom::Event&) { shared->change(field.value()); })
        .on("keydown", [shared](dom::Event& event) {
            // Enter that confirms an input method's composition is not a save.
            if (event.isComposing)
                return;
            if (event.key == "Enter") {
                event.preventDefault();
                // Enter does not look at saving, unlike the disabled button, so the save callback
                // has to ignore a repeated call itself.
                shared->save();
            } else if (event.key == "Escape") {
                event.preventDefault();
                shared->cancel();
            }
        });
    return el("div")
        .cls("inline-editor")
        .child(input)
        .child(el("button")
                   .cls("inline-editor-save")
                   .attr("type", "button")
                   .bindText([shared] { return shared->saving() ? "..." : "Сохранить"; })
                   .bindDisabled([shared] { return shared->saving(); })
                   .onClick([shared] { shared->save(); }))
        .child(el("button").cls("inline-editor-cancel").attr("type", "button").text("Отмена").onClick([shared] { shared->cancel(); }));
}

}
