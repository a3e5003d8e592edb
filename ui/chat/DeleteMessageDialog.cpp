#include "chat/DeleteMessageDialog.h"

#include "dom/Builder.h"
#include "look/ModalDialog.h"

namespace tovik {

using dom::el;
using dom::Node;

namespace {

void close(MessageActionState& actions)
{
    actions.confirmingDelete.set(std::nullopt);
    if (const auto& current = actions.current.peek()) {
        if (auto row = actions.rows.find(*current); row != actions.rows.end())
            row->second.focus();
    }
}

Node dialog(ChannelStore& channels, MessageActionState& actions, const std::string& messageId)
{
    auto panel = modalDialog("Удалить сообщение?", DialogKind::Alert)
                     .cls("confirm-dialog")
                     .child(el("h2").cls("confirm-dialog-title").text("Удалить сообщение?"))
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
                                               channels.deleteMessage(messageId);
                                               close(actions);
                                           })));
    panel.on("click", [](dom::Event& event) { event.stopPropagation(); });
    panel.on("keydown", [&actions](dom::Event& event) {
        if (event.key != "Escape")
            return;
        event.preventDefault();
        event.stopPropagation();
        close(actions);
    });
    return el("div").cls("confirm-dialog-overlay").child(panel).onClick([&actions] { close(actions); });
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
