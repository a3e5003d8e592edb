#pragma once

#include "api/Records.h"

#include <cstddef>
#include <string>

namespace tovik {

// The most characters a notification shows of a message's text.
inline constexpr std::size_t notificationTextLimit = 200;

// What a message's notification says under the sender's name: the text, cut at
// notificationTextLimit characters with "…" as the last; "Стикер" for a sticker; "Новое сообщение"
// when the user has chosen not to show message texts.
std::string notificationBody(const Message& message, bool showText);

}
