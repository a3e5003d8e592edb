#pragma once

#include <string_view>

namespace tovik::bridge {

// True when the address may leave the program for the system's default handler: it matches
// "http://*", "https://*", "mailto:*" or "tel:*" (scheme compared without regard to case), holds
// only printable ASCII (anything else, a right-to-left override for one, must arrive
// percent-encoded, as the engine writes addresses), and, for "mailto:", names no header but
// to, cc, subject and body (mail programs act on others: "attach", "from", ...) and has no
// fragment. Links and the open_external command both pass here.
bool opensExternally(std::string_view address);

}
