/*
 * Steps through UTF-8 sequences, stopping at the first malformed one; 64 Cyrillic letters pass
 * although they take 128 bytes, 65 do not.
 */
#include "notifications/ToastNotifier.h"

#include "text/Utf8.h"

namespace tovik::notifications {

bool isToastKey(std::string_view text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const int length = text::utf8SequenceLength(text, i);
        if (length <= 0)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return characters >= 1 && characters <= kMaxTagLength;
}

}
