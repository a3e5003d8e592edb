#pragma once

#include "base/Future.h"
#include "base/Reactive.h"
#include "base/Result.h"
#include "realtime/RealtimeLink.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tovik {

// The program's one realtime link, held while the session is authenticated.

// Closes the current link (as closeRealtimeLink does), opens a new one to the service with this
// token (none: a null token), holds it and returns it. Register handlers on it right away.
RealtimeLink& openRealtimeLink(std::optional<std::string> accessToken);
// The held link, or null. Senders of plain events skip the send when there is none.
RealtimeLink* currentRealtimeLink();
// Disconnects the held link, if any, and empties the slot.
void closeRealtimeLink();

// The held link's state, for the views that show the connection: follows the link from its
// opening (Connecting) through every change, and is empty while no link is held, so it empties
// when the signed-in period that opened the link ends.
Field<std::optional<RealtimeLink::State>>& realtimeLinkState();

// An emit answered by the service. Fails at once with "SOCKET_DISCONNECTED" when there is no
// link or it is not connected (nothing is sent); with "ACK_TIMEOUT" when no answer came within
// the limit (a late answer changes nothing); with the text of the answer's `error` field when
// the service sent one that is not empty. Otherwise succeeds with the answer (null when it
// carried none).
inline constexpr std::int64_t defaultAckTimeoutMs = 10'000;
Future<Result<nlohmann::json, std::string>> emitAcked(const std::string& event, const nlohmann::json& payload,
    std::int64_t timeoutMs = defaultAckTimeoutMs);

}
