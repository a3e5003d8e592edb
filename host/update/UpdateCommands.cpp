/*
 * Connects the page's update commands to the code that checks for, downloads and installs an
 * update. Registration builds one shared context that the handlers capture. The check and install
 * commands read their arguments first, reject bad ones at once, and then move the slow work to the
 * background. A found update goes into the resource table, and the page passes its number back to
 * have that update installed.
 */
#include "update/UpdateCommands.h"

#include "bridge/Arguments.h"
#include "update/Minisign.h"
#include "update/UpdateCheck.h"
#include "update/UpdateDownload.h"

#include <memory>

namespace tovik::update {

namespace {

using json = nlohmann::json;

// Held by shared pointer, so background work can go on after the handler that started it has
// returned. The resource table is only referenced and must outlive that work.
struct Context {
    bridge::ResourceTable& resources;
    UpdateSettings settings;
    InstallRequest install;
    UpdateRuntime runtime;
};

void checkCommand(const std::shared_ptr<Context>& context, const json& arguments, const bridge::Responder& responder)
{
    auto options = readCheckOptions(arguments, "check_for_update");
    if (auto* failure = std::get_if<std::string>(&options))
        return responder.reject(*failure);
    // The closure owns the options it uses, because `arguments` is a reference that belongs to the
    // call and may be gone by the time the work runs.
    context->runtime.inBackground([context, responder, options = std::get<CheckOptions>(std::move(options))] {
        auto outcome = checkForUpdate(context->settings, options);
        if (auto* failure = std::get_if<std::string>(&outcome))
            return responder.reject(*failure);
        // Finding no newer version is a normal answer: the empty optional resolves to JSON null,
        // while failures were rejected above.
        auto& update = std::get<std::optional<PendingUpdate>>(outcome);
        if (!update)
            return responder.resolve("null");
        // Handles belong to the window's thread, like the page's reloads that clear them.
        context->runtime.onWindowThread([context, responder, update = std::make_shared<PendingUpdate>(std::move(*update))] {
            const auto rid = context->resources.add(update);
            responder.resolve(updateInfo(rid, *update).dump());
        });
    });
}

void downloadAndInstallCommand(const std::shared_ptr<Context>& context, const json& arguments, const bridge::Responder& responder)
{
    constexpr std::string_view command = "download_and_install_update";
    const auto channel = bridge::channelArgument(arguments, command, "onEvent");
    if (const auto* error = std::get_if<std::string>(&channel))
        return responder.reject(*error);
    const auto rid = bridge::integerArgument(arguments, command, "rid");
    if (const auto* error = std::get_if<std::string>(&rid))
        return responder.reject(*error);
    const auto ridValue = std::get<std::int64_t>(rid);
    // The range is tested before the cast, so a value such as -1 is refused like an unknown id
    // instead of being converted into some other one. The lookup is done here, before the
    // background work starts, because the table is used on the window's thread.
    const auto update = ridValue < 0 || ridValue > UINT32_MAX
        ? nullptr
        : context->resources.get<PendingUpdate>(static_cast<bridge::ResourceTable::Rid>(ridValue));
    if (!update)
        return responder.reject("resource id " + std::to_string(ridValue) + " is invalid");
    auto options = readCheckOptions(arguments, command);
    if (auto* failure = std::get_if<std::string>(&options))
        return responder.reject(*failure);

    // Capturing the shared pointer keeps the update alive through the download, even if the page
    // closes its handle meanwhile.
    context->runtime.inBackground([context, responder, update, channelId = std::get<std::uint32_t>(channel),
                                      options = std::get<CheckOptions>(std::move(options))] {
        // Numbers the channel's messages from 0. With "Started", two "Progress" and "Finished"
        // they are 0 to 3, and the end notice carries 4, the count sent.
        std::uint32_t next = 0;
        auto downloaded = downloadUpdate(*update, options.headers, options.timeout, [&](const json& event) {
            context->runtime.channelMessage(channelId, next++, event.dump());
        });
        // Sent before the result is looked at, so the channel also ends when the download fails.
        context->runtime.channelEnd(channelId, next);
        if (auto* failure = std::get_if<std::string>(&downloaded))
            return responder.reject(*failure);
        const auto& bytes = std::get<std::vector<std::uint8_t>>(downloaded);
        // Nothing of the download reaches the disk before the signature holds.
        if (auto failure = verifyMinisign(bytes, update->installer.signature, context->settings.publicKey))
            return responder.reject("the update's signature is not valid: " + *failure);
        if (auto failure = installUpdate(bytes, context->install))
            return responder.reject(*failure);
        responder.resolve("null");
    });
}

}

void addUpdateCommands(bridge::CommandDispatcher& dispatcher, bridge::ResourceTable& resources, UpdateSettings settings,
    InstallRequest install, UpdateRuntime runtime)
{
    auto context = std::make_shared<Context>(Context{resources, std::move(settings), std::move(install), std::move(runtime)});
    dispatcher.add("check_for_update", [context](const json& arguments, const bridge::Responder& responder) {
        checkCommand(context, arguments, responder);
    });
    dispatcher.add("download_and_install_update", [context](const json& arguments, const bridge::Responder& responder) {
        downloadAndInstallCommand(context, arguments, responder);
    });
    dispatcher.add("restart_app", [context](const json&, const bridge::Responder&) {
        // Never settles: the program ends.
        context->runtime.restart();
    });
}

}
