#include "notifications/NotificationText.h"

#include "base/Utf8.h"

namespace tovik {

std::string notificationBody(const Message& message, bool showText)
{
    if (!showText)
        return "Новое сообщение";
    if (message.stickerId)
        return "Стикер";
    // Counted in characters (code points): a byte count would cut a Cyrillic text at half.
    std::string cut;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < message.content.size();) {
        char32_t point = nextCodePoint(message.content, i);
        if (++characters == notificationTextLimit && i < message.content.size()) {
            cut += "…";
            return cut;
        }
        appendUtf8(cut, point);
    }
    return cut;
}

}
