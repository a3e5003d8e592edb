#pragma once

#include "base/Future.h"
#include "base/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

struct HttpRequest {
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers; // sent in this order
    std::optional<std::string> body;                          // none: the request has no body
    // A file the page holds (LocalFiles.h) sent as the body in place of `body`, with the count of
    // its bytes sent so far reported as they go.
    std::optional<std::uint32_t> fileBody;
    std::function<void(std::int64_t sent)> onUploadProgress;
};

struct HttpAnswer {
    int status { 0 };
    std::string body; // the raw bytes; the caller decodes them
};

// No answer arrived (refused, reset, name not resolved, blocked by the browser).
struct TransportError {
    std::string message;
};

class Http {
public:
    virtual ~Http() = default;
    virtual Future<Result<HttpAnswer, TransportError>> exchange(HttpRequest request) = 0;
};

}
