#pragma once

#include "api/Records.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tovik {

// A list of messages (a channel's history answer) read straight from its JSON text into records,
// with no JSON tree between: a long history is the largest answer the service gives. The outcome
// is exactly that of readJson followed by decode<std::vector<Message>>: the same messages, and
// none for a text that is not JSON or not a list of messages. `text` must be well-formed UTF-8, as
// decodeUtf8 and apiGetText give it; it is not checked again.
std::optional<std::vector<Message>> readMessageList(std::string_view text);

}
