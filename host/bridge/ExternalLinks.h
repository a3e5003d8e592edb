#pragma once

#include <string_view>

namespace tovik::bridge {

// True when the address may leave the program for the system's default handler: it matches
// "http://*", "https://*", "mailto:*" or "tel:*" (scheme compared without regard to case).
bool opensExternally(std::string_view address);

}
