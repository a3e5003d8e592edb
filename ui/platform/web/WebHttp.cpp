/*
 * Sends a request through fetch and resolves one future with either an answer or a transport
 * error. Two promises are chained: the first brings the status, the second the whole body, and a
 * rejection of either becomes a TransportError.
 */
#include "platform/web/WebHttp.h"

#include "platform/web/JsPromise.h"

#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

namespace {

using Outcome = Result<HttpAnswer, TransportError>;

std::string copyBytes(const val& buffer)
{
    val bytes = val::global("Uint8Array").new_(buffer);
    const auto length = bytes["length"].as<std::size_t>();
    std::string out(length, '\0');
    if (length > 0) {
        // The view points straight into the string's memory, so it is made only after the string
        // has its final size; growing the module's memory would detach an earlier view.
        val target(emscripten::typed_memory_view(length, reinterpret_cast<unsigned char*>(out.data())));
        target.call<void>("set", bytes);
    }
    return out;
}

}

Future<Outcome> WebHttp::exchange(HttpRequest request)
{
    Promise<Outcome> reply;
    val headers = val::array();
    for (const auto& [name, value] : request.headers) {
        val pair = val::array();
        pair.call<void>("push", val(name));
        pair.call<void>("push", val(value));
        headers.call<void>("push", pair);
    }
    val init = val::object();
    init.set("method", val(request.method));
    init.set("headers", headers);
    init.set("credentials", val("omit"));
    if (request.body)
        init.set("body", val(*request.body));

    whenSettled(val::global().call<val>("fetch", val(request.url), init), [reply](bool fulfilled, val response) {
        // fetch rejects when no response could be had, not for an HTTP error: a 404 goes on below
        // and ends as an HttpAnswer with status 404.
        if (!fulfilled) {
            reply.resolve(TransportError { errorText(response) });
            return;
        }
        const int status = response["status"].as<int>();
        whenSettled(response.call<val>("arrayBuffer"), [reply, status](bool read, val buffer) {
            if (!read) {
                // The connection broke while the body was arriving.
                reply.resolve(TransportError { errorText(buffer) });
                return;
            }
            reply.resolve(HttpAnswer { status, copyBytes(buffer) });
        });
    });
    return reply.future();
}

}
