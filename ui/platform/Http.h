#pragma once

#include "base/Future.h"
#include "base/Result.h"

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
