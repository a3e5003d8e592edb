/*
 * Registers the commands that report the window's size and title and the one that hands an address
 * to the desktop. A handler settles its call through the Responder it is given, with a message on
 * rejection and JSON text on success.
 */
#include "platform/WindowCommands.h"

#include "bridge/Arguments.h"
#include "bridge/ExternalLinks.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace tovik::platform {

void addWindowCommands(bridge::CommandDispatcher& dispatcher, QWidget& window)
{
    // The handlers can outlive the window, so they capture a QPointer, which becomes null when the
    // widget is destroyed.
    QPointer<QWidget> target(&window);
    dispatcher.add("window_inner_size", [target](const nlohmann::json&, const bridge::Responder& responder) {
        if (!target)
            return responder.reject("the window is gone");
        // Qt measures widgets in device-independent pixels; the answer is in physical ones, cut to
        // whole numbers: 801 at a ratio of 1.25 gives 1001.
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
        const auto& address = *std::get<const std::string*>(url);
        // Tested here as well as in openExternally, so that a refused scheme and a failed opening
        // get different messages.
        if (!bridge::opensExternally(address))
            return responder.reject("open_external: only http, https, mailto and tel addresses may be opened");
        if (!openExternally(address))
            return responder.reject("open_external: no handler opened " + address);
        responder.resolve("null");
    });
}

bool openExternally(const std::string& address)
{
    if (!bridge::opensExternally(address))
        return false;
    // In strict mode a malformed address makes an invalid QUrl instead of being repaired into a
    // different one.
    const QUrl parsed(QString::fromStdString(address), QUrl::StrictMode);
    return parsed.isValid() && QDesktopServices::openUrl(parsed);
}

}
