#pragma once

#include <string>

namespace tovik {

// A message's point in time as a person reads it in the conversation: the local time of day on a
// 24-hour clock, hour and minute with two digits each ("09:05"), as the locale "ru-RU" writes it.
// Empty for text that is not a point in time or lies outside the span the program shows.
std::string clockTime(const std::string& isoTime);

}
