/*
 * Records each request, then either answers it at once through the responder or parks it in a
 * queue.
 */
#include "platform/fake/FakeHttp.h"

namespace tovik {

Future<Result<HttpAnswer, TransportError>> FakeHttp::exchange(HttpRequest request)
{
    sent.push_back(request);
    if (responder) {
        if (auto answer = responder(request))
            return Future<Result<HttpAnswer, TransportError>>::ready(std::move(*answer));
    }
    auto exchange = std::make_shared<Exchange>();
    exchange->request = std::move(request);
    pending.push_back(exchange);
    return exchange->reply.future();
}

bool FakeHttp::respondNext(int status, std::string body)
{
    if (pending.empty())
        return false;
    auto exchange = pending.front();
    // Taken off the queue before the reply resolves, so code run by the reply cannot find it still
    // pending.
    pending.pop_front();
    exchange->respond(status, std::move(body));
    return true;
}

std::size_t FakeHttp::countSentTo(const std::string& urlSuffix) const
{
    std::size_t count = 0;
    for (const auto& request : sent) {
        // The size check keeps the subtraction from wrapping. Suffix "/me" against "/api/me"
        // compares 3 characters from position 4.
        if (request.url.size() >= urlSuffix.size()
            && request.url.compare(request.url.size() - urlSuffix.size(), urlSuffix.size(), urlSuffix) == 0)
            ++count;
    }
    return count;
}

}
