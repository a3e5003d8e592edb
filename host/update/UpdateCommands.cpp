/*
 * Registers the page's commands for checking, installing and restarting. Arguments are read before
 * any work is handed to the background, so bad ones are rejected straight away. A check that finds
 * an update stores it in the resource table and answers with its id; the page passes that id back
 * to download and install it. The download goes into a temporary folder, is verified against the
 * signature and the signed version, and only then reaches installUpdate. The commands share one
 * Context, whose flag holds off overlapping checks.
 */
#include "update/UpdateCommands.h"

#include "bridge/Arguments.h"
#include "update/DevelopmentKey.h"
#include "update/Minisign.h"
#include "update/SignedRelease.h"
#include "update/TemporaryFolder.h"
#include "update/UpdateCheck.h"
#include "update/UpdateDownload.h"

#include <atomic>
#include <memory>
#include <utility>

namespace tovik::update {

namespace {

using json = nlohmann::json;

struct Context {
    // A constructor of its own: clang 14, which builds the fuzz targets, has no parenthesised
    // aggregate initialisation for make_shared.
    Context(bridge::ResourceTable& resources, UpdateSettings settings, InstallRequest install, UpdateRuntime runtime)
        : resources(resources), settings(std::move(settings)), install(std::move(install)), runtime(std::move(runtime))
    {
    }

    // Only a reference, so the table must outlive the commands and the background work that hold
    // this Context.
    bridge::ResourceTable& resources;
    UpdateSettings settings;
    InstallRequest install;
    UpdateRuntime runtime;
    // At most one check waits for the network at a time, however often the page asks.
    std::atomic<bool> checking = false;
};

// The folder a download is put in, removed with whatever is in it once the request is done.
class DownloadFolder {
public:
    explicit DownloadFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    DownloadFolder(const DownloadFolder&) = delete;
    DownloadFolder& operator=(const DownloadFolder&) = delete;
    ~DownloadFolder()
    {
        // The overload with an error code reports a failed removal without a filesystem_error,
        // which must not escape from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Verifies the downloaded installer and installs it; empty on success, otherwise the reason.
std::optional<std::string> verifyAndInstall(const Context& context, const PendingUpdate& update, const std::filesystem::path& file)
{
    // Comes first because the trusted comment is what the version test below relies on, and it may
    // be believed only once its signature has verified.
    auto verified = verifyMinisignFile(file, update.installer.signature, context.settings.publicKey);
    if (auto* failure = std::get_if<std::string>(&verified))
        return "the update's signature is not valid: " + *failure;
    const auto running = SemanticVersion::parse(update.currentVersion);
    if (!running)
        return "the program's own version " + update.currentVersion + " is not a semantic version";
    const auto& comment = std::get<MinisignVerified>(verified).trustedComment;
    // The permission to downgrade is the one given to the check that found this update. If that
    // check ran without it, an installer signed as 1.1.0 is refused while 1.2.0 is running.
    if (auto refusal = refuseSignedRelease(comment, update.version, *running, update.allowDowngrades))
        return "the update was refused: " + *refusal;
    // On Windows this returns only on failure, since a started installer ends the program.
    return installUpdate(file, context.install);
}

void checkCommand(const std::shared_ptr<Context>& context, const json& arguments, const bridge::Responder& responder)
{
    auto options = readCheckOptions(arguments, "check_for_update");
    if (auto* failure = std::get_if<std::string>(&options))
        return responder.reject(*failure);
    // exchange sets the flag and returns its former value in one step, so of two simultaneous
    // requests just one gets through. It comes after the options are read: a rejection above would
    // otherwise leave the flag set and block later checks.
    if (context->checking.exchange(true))
        return responder.reject("an update check is already running");
    context->runtime.inBackground([context, responder, options = std::get<CheckOptions>(std::move(options))] {
        auto outcome = checkForUpdate(context->settings, options);
        // Cleared before the answer goes out, so a page that checks again as soon as it hears back
        // is not turned away.
        context->checking = false;
        if (auto* failure = std::get_if<std::string>(&outcome))
            return responder.reject(*failure);
        auto& update = std::get<std::optional<PendingUpdate>>(outcome);
        if (!update)
            return responder.resolve("null");
        // Handles belong to the window's thread, like the page's reloads that clear them.
        context->runtime.onWindowThread([context, responder, update = std::make_shared<PendingUpdate>(std::move(*update))] {
            // The table and the answer share this one object; the id is made first because the
            // answer carries it.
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
    // Numbers outside 0 to UINT32_MAX are turned away before the cast, which could otherwise turn
    // them into the id of some other resource. They get the same message as an id that is not in
    // the table.
    const auto update = ridValue < 0 || ridValue > UINT32_MAX
        ? nullptr
        : context->resources.get<PendingUpdate>(static_cast<bridge::ResourceTable::Rid>(ridValue));
    if (!update)
        return responder.reject("resource id " + std::to_string(ridValue) + " is invalid");
    // The same reader as for the check, so each option is validated, but only the headers and the
    // timeout are used for the download.
    auto options = readCheckOptions(arguments, command);
    if (auto* failure = std::get_if<std::string>(&options))
        return responder.reject(*failure);
    // Anyone can sign with the development key: a program that trusts it installs nothing.
    if (isDevelopmentKey(context->settings.publicKey))
        return responder.reject("this build trusts the development update key, whose secret half is public, and installs no updates: "
                                "build it with the publisher's key (TOVIK_UPDATE_PUBLIC_KEY)");

    context->runtime.inBackground([context, responder, update, channelId = std::get<std::uint32_t>(channel),
                                      options = std::get<CheckOptions>(std::move(options))] {
        // Numbers the channel's messages from 0. After three events, sent as 0, 1 and 2,
        // channelEnd is given 3; when no folder could be made it is given 0.
        std::uint32_t next = 0;
        auto made = makeTemporaryFolder();
        if (auto* failure = std::get_if<std::string>(&made)) {
            context->runtime.channelEnd(channelId, next);
            return responder.reject(*failure);
        }
        // Must stay alive until verifyAndInstall has returned, because its destructor deletes the
        // file being verified and installed.
        const DownloadFolder folder(std::get<std::filesystem::path>(made));
        const auto file = folder.path() / "tovik-update.deb";
        auto failure = downloadUpdate(*update, options.headers, options.timeout, file, [&](const json& event) {
            context->runtime.channelMessage(channelId, next++, event.dump());
        });
        // The channel is closed whether or not the download worked, and before verification
        // starts: its end means only that no more events follow, while the outcome comes through
        // the responder.
        context->runtime.channelEnd(channelId, next);
        // Nothing downloaded is used before the signature holds.
        if (!failure)
            failure = verifyAndInstall(*context, *update, file);
        if (failure)
            return responder.reject(*failure);
        responder.resolve("null");
    });
}

}

void addUpdateCommands(bridge::CommandDispatcher& dispatcher, bridge::ResourceTable& resources, UpdateSettings settings,
    InstallRequest install, UpdateRuntime runtime)
{
    // Each handler below holds its own share of the context, and the background jobs take one too,
    // so it lives until the last of them is gone.
    auto context = std::make_shared<Context>(resources, std::move(settings), std::move(install), std::move(runtime));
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
