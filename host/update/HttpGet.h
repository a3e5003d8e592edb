#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovik::update {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string url;
    HeaderList headers;
    // The deadline for the whole transfer, redirects included.
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> proxy;
    // How long the transfer may go without a byte from the server, connecting included.
    std::optional<std::chrono::milliseconds> idleTimeout;
    // The most body bytes taken from one answer (a redirect's body counts for itself); a longer
    // answer, or one announcing more, ends the transfer with a transport error.
    std::optional<std::uint64_t> maxBodyBytes;
};

// What is known of the answer once its body starts.
struct HttpHead {
    long status = 0;
    // The Content-Length header as an unsigned number; none when absent or not a number.
    std::optional<std::uint64_t> contentLength;
};

struct HttpOutcome {
    HttpHead head;
    // Empty on success; otherwise the transport failure.
    std::optional<std::string> transportError;
};

// One GET request. `onBlock` receives each block of the body as it arrives (never an empty one);
// returning false stops the transfer, which then ends with a transport error. The address and
// every redirect must be https, or plain http to a loopback address.
HttpOutcome httpGet(const HttpRequest& request, const std::function<bool(const HttpHead&, std::span<const std::uint8_t>)>& onBlock);

// For the program's end, before the toolkit goes: every transfer in flight ends soon with the
// transport error "the program is closing", and every later one fails with it at once. Callable
// from any thread.
void abortHttpTransfers();

// Whether a header of that name (compared without case) is in the list.
bool hasHeader(const HeaderList& headers, std::string_view name);

}
