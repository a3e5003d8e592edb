#pragma once

#include <string>

namespace tovik::update {

// Whether the update service may fetch from this address: https, or plain http to a loopback
// address (local development and tests). Every hop of every update request is held to it.
bool isAllowedAddress(const std::string& url);

}
