#pragma once

#include "api/ApiClient.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tovik {

// One incoming event and what handles it. The event "connect" is the link's own: its handler runs
// after every accepted connection and gets a null payload.
struct RealtimeHandler {
    using Handle = std::function<void(const nlohmann::json& payload)>;
    std::string event;
    Handle handle;
};

// A handler for payloads of record type T: one that does not have the record's shape changes
// nothing.
template<class T, class Apply>
RealtimeHandler::Handle decoded(Apply apply)
{
    return [apply](const nlohmann::json& payload) {
        ApiResult<T> value = decode<T>(payload);
        if (value.ok())
            apply(value.value());
    };
}

// The handlers registered on each new link, in the order they are registered: "connect" (re-join
// the open channel), "connect" (send what waits in the outbox), "message:new", "message:updated",
// "message:deleted", "presence:update", "typing:update", "call:incoming", "call:cancelled",
// "call:declined", "voice:snapshot", "voice:participants", "connect" (announce the voice room
// again), "friend:request:new", "friend:accepted", "friend:removed", "space:updated",
// "user:updated", "connect" (catch up: the open channel's missed messages and the social data
// afresh, LinkHealth.h). Each
// row lands together with the store it calls (channel, social, call, voice); rows whose store is not
// part of the program yet are absent.
std::vector<RealtimeHandler> realtimeHandlers();

}
