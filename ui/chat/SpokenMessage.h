#pragma once

#include "chat/Outbox.h"

#include <string>

namespace tovik {

// What a screen reader says of a message. In the list: author, time and what it says, with the
// state of a message not sent yet ("Анна, 14:05: Привет"). As it arrives: author and what it says,
// no time ("Анна: Привет").
std::string spokenListEntry(const ChatMessage& message);
std::string spokenArrival(const ChatMessage& message);

}
