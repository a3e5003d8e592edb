#pragma once

#include "base/Reactive.h"
#include "dom/Node.h"
#include "realtime/RealtimeLink.h"

#include <cstdint>
#include <optional>

namespace tovik {

// How long the link must have been away before the notice shows: the usual brief reconnections
// pass unseen.
inline constexpr std::int64_t connectionNoticeDelayMs = 2'000;

// The quiet notice that the realtime link is down ("Нет связи с сервером. Переподключаемся…"),
// shown once it has been down for connectionNoticeDelayMs and gone as soon as it is connected
// again or no link is held (nobody signed in). Build inside a view.
dom::Node connectionBanner(const Field<std::optional<RealtimeLink::State>>& linkState);

}
