#include "realtime/LinkSlot.h"

#include "api/ApiClient.h"
#include "platform/Platform.h"
#include "realtime/ReleaseLater.h"
#include "realtime/ServiceAddress.h"

#include <memory>

namespace tovik {

namespace {

std::shared_ptr<RealtimeLink>& slot()
{
    static std::shared_ptr<RealtimeLink> link;
    return link;
}

using AckOutcome = Result<nlohmann::json, std::string>;

// The text of an answer's error field, or none when it has none or an empty one.
std::optional<std::string> errorOf(const nlohmann::json& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    auto error = answer.find("error");
    if (error == answer.end() || error->is_null())
        return std::nullopt;
    std::string text = error->is_string() ? error->get<std::string>() : error->dump();
    if (text.empty())
        return std::nullopt;
    return text;
}

// The API client's shared renewal: a refused one ends the session there, and the link with it.
Future<std::optional<std::string>> renewedAccessToken()
{
    auto renewed = co_await sharedRefresh();
    if (!renewed.ok())
        co_return std::nullopt;
    co_return getAccessToken();
}

}

RealtimeLink& openRealtimeLink(std::optional<std::string> accessToken)
{
    closeRealtimeLink();
    // The origin is checked when the program is configured, so it always has an address.
    slot() = std::make_shared<RealtimeLink>(*realtimeAddress(serviceOrigin()), std::move(accessToken), renewedAccessToken);
    realtimeLinkState().set(slot()->state());
    slot()->onStateChange([](RealtimeLink::State state) { realtimeLinkState().set(state); });
    return *slot();
}

RealtimeLink* currentRealtimeLink()
{
    return slot().get();
}

void closeRealtimeLink()
{
    auto link = std::move(slot());
    slot().reset();
    if (!link)
        return;
    // Its closing is no state of the program's link any more.
    link->onStateChange({});
    realtimeLinkState().set(std::nullopt);
    link->disconnect();
    // This may run inside one of the link's own handlers; it goes once they have returned.
    releaseLater(std::move(link));
}

Field<std::optional<RealtimeLink::State>>& realtimeLinkState()
{
    static Field<std::optional<RealtimeLink::State>> state;
    return state;
}

Future<AckOutcome> emitAcked(const std::string& event, const nlohmann::json& payload, std::int64_t timeoutMs)
{
    RealtimeLink* link = currentRealtimeLink();
    if (!link || !link->connected())
        return Future<AckOutcome>::ready(AckOutcome::failure("SOCKET_DISCONNECTED"));

    Promise<AckOutcome> promise;
    // Whichever settles first wins; the other finds the promise settled and changes nothing.
    TimerId timer = platform().timers.setTimeout(timeoutMs, [promise] {
        promise.resolve(AckOutcome::failure("ACK_TIMEOUT"));
    });
    link->emitWithAck(event, payload, [promise, timer](const nlohmann::json& answer) {
        platform().timers.clearTimeout(timer);
        if (auto error = errorOf(answer))
            promise.resolve(AckOutcome::failure(std::move(*error)));
        else
            promise.resolve(AckOutcome(answer));
    });
    return promise.future();
}

}
