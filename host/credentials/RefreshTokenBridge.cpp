/*
 * Connects the refresh-token commands to the dispatcher. Each handler builds a short-lived
 * RefreshTokenCommands over the captured store, runs it and passes the outcome to the responder,
 * so the store must outlive the registered handlers.
 */
#include "credentials/RefreshTokenBridge.h"

#include "bridge/Arguments.h"
#include "credentials/RefreshTokenCommands.h"

namespace tovik::credentials {

namespace {

void settle(const bridge::Responder& responder, CommandOutcome outcome)
{
    if (outcome.ok)
        responder.resolve(std::move(outcome.text));
    else
        responder.reject(std::move(outcome.text));
}

}

void addRefreshTokenCommands(bridge::CommandDispatcher& dispatcher, CredentialStore& store)
{
    dispatcher.add("save_refresh_token", [&store](const nlohmann::json& arguments, const bridge::Responder& responder) {
        const auto token = bridge::stringArgument(arguments, "save_refresh_token", "token");
        // The variant holds either an error text as a string or a pointer to the token, so a bad
        // argument is rejected before the store is touched.
        if (const auto* error = std::get_if<std::string>(&token))
            return responder.reject(*error);
        settle(responder, RefreshTokenCommands(store).save(*std::get<const std::string*>(token)));
    });
    dispatcher.add("load_refresh_token", [&store](const nlohmann::json&, const bridge::Responder& responder) {
        settle(responder, RefreshTokenCommands(store).load());
    });
    dispatcher.add("clear_refresh_token", [&store](const nlohmann::json&, const bridge::Responder& responder) {
        settle(responder, RefreshTokenCommands(store).clear());
    });
}

}
