#pragma once

#include "dom/Node.h"
#include "shell/LinkHealth.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace tovik {

// How long the link must have been away before the strip shows: the usual brief reconnections
// pass unseen.
inline constexpr std::int64_t connectionNoticeDelayMs = 2'000;
// How long "Соединение восстановлено" stays once the link is back.
inline constexpr std::int64_t connectionRestoredMs = 2'500;

// The strip at the top of the conversation that tells of the link to the service: once the link
// has been away (or catching up) for connectionNoticeDelayMs, "Нет соединения. Переподключаемся..."
// ("Подключаемся к серверу..." before the first connection, "Нет соединения" once the link stopped
// trying); when it is healthy again after the strip showed, "Соединение восстановлено" for
// connectionRestoredMs. Nothing while no link is held (nobody signed in). Build inside a view.
dom::Node connectionBanner(std::function<std::optional<LinkHealth>()> health);

}
