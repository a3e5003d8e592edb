#pragma once

#include "platform/Http.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tovik {

// A scripted HTTP peer. Requests wait in `pending` until the test answers them, unless an
// automatic responder answers first.
class FakeHttp final : public Http {
public:
    struct Exchange {
        HttpRequest request;
        Promise<Result<HttpAnswer, TransportError>> reply;

        void respond(int status, std::string body = {}) const { reply.resolve(HttpAnswer { status, std::move(body) }); }
        void failTransport(std::string message = "connection refused") const { reply.resolve(TransportError { std::move(message) }); }
    };
    using Responder = std::function<std::optional<Result<HttpAnswer, TransportError>>(const HttpRequest&)>;

    Future<Result<HttpAnswer, TransportError>> exchange(HttpRequest request) override;

    // Every request ever sent, in order.
    std::vector<HttpRequest> sent;
    // Requests not answered yet, oldest first.
    std::deque<std::shared_ptr<Exchange>> pending;
    // Optional: answers matching requests at once; returning none leaves the request pending.
    Responder responder;

    // Answers the oldest pending request; false when none is pending.
    bool respondNext(int status, std::string body = {});
    std::size_t countSentTo(const std::string& urlSuffix) const;
};

}
