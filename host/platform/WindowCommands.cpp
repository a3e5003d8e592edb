#include "platform/WindowCommands.h"

#include "bridge/Arguments.h"
#include "bridge/ExternalOpener.h"

#include <QPointer>
#include <QWidget>

namespace tovik::platform {

void addWindowCommands(bridge::CommandDispatcher& dispatcher, QWidget& window)
{
    QPointer<QWidget> target(&window);
    dispatcher.add("window_inner_size", [target](const nlohmann::json&, const bridge::Responder& responder) {
        if (!target)
            return responder.reject("the window is gone");
        const auto scale = target->devicePixelRatioF();
        responder.resolve(nlohmann::json{{"width", static_cast<int>(target->width() * scale)},
            {"height", static_cast<int>(target->height() * scale)}}.dump());
    });
    dispatcher.add("window_title", [target](const nlohmann::json&, const bridge::Responder& responder) {
        if (!target)
            return responder.reject("the window is gone");
        responder.resolve(nlohmann::json(target->windowTitle().toStdString()).dump());
    });
}

void addExternalOpener(bridge::CommandDispatcher& dispatcher)
{
    dispatcher.add("open_external", [](const nlohmann::json& arguments, const bridge::Responder& responder) {
        const auto url = bridge::stringArgument(arguments, "open_external", "url");
        if (const auto* error = std::get_if<std::string>(&url))
            return responder.reject(*error);
        if (const auto failure = bridge::openExternally(*std::get<const std::string*>(url)))
            return responder.reject("open_external: " + *failure);
        responder.resolve("null");
    });
}

}
