/*
 * Shows the confirmation while `confirmingDelete` holds a message id and an empty slot otherwise.
 * That field is the only switch: both buttons, Escape and the dimming layer's callback end in
 * close(), which empties it and hands the focus back. The deletion is passed to the channel store,
 * and the dialog closes without looking at a result.
 */
#include "chat/DeleteMessageDialog.h"

#include "dom/Builder.h"
#include "keyboard/EscapeLayers.h"
#include "look/DimmingLayer.h"
#include "look/ModalDialog.h"

namespace tovik {

using dom::el;
using dom::Node;

namespace {

void close(MessageActionState& actions)
{
    actions.confirmingDelete.set(std::nullopt);
    if (const auto& current = actions.current.peek()) {
        // With no current message, or no row listed for it, the focus is left where it is.
        if (auto row = actions.rows.find(*current); row != actions.rows.end())
            row->second.focus();
    }
}

Node dialog(ChannelStore& channels, MessageActionState& actions, const std::string& messageId)
{
    auto panel = modalDialog("Удалить сообщение?", DialogKind::Alert)
                     .cls("dialog-card")
                     .child(el("h2").cls("dialog-title confirm-dialog-title").text("Удалить сообщение?"))
                     .child(el("p").cls("confirm-dialog-text").text("Оно исчезнет у всех участников разговора."))
                     .child(el("div")
                                .cls("confirm-dialog-buttons")
                                .child(el("button")
                                           .cls("confirm-dialog-cancel")
                                           .attr("type", "button")
                                           .text("Отмена")
                                           .onClick([&actions] { close(actions); }))
                                .child(el("button")
                                           .cls("confirm-dialog-confirm is-danger")
                                           .attr("type", "button")
                                           .text("Удалить")
                                           .autofocus()
                                           .onClick([&channels, &actions, messageId] {
                                               // The id is the lambda's own copy, and it is used
                                               // before close() empties the field that the dialog
                                               // was built from.
                                               channels.deleteMessage(messageId);
                                               close(actions);
                                           })));
    closeOnEscape([&actions] { close(actions); });
    return dimmingLayer(panel, [&actions] { close(actions); });
}

}

Node deleteMessageDialog(ChannelStore& channels, MessageActionState& actions)
{
    return el("div").cls("confirm-dialog-slot").choose([&actions] { return actions.confirmingDelete.get(); },
        [&channels, &actions](const std::optional<std::string>& messageId) -> Node {
            if (!messageId)
                return {};
            return dialog(channels, actions, *messageId);
        });
}

}
