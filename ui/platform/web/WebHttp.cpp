/*
 * Sends a request and turns the outcome into an HttpAnswer or a TransportError. exchange() picks
 * the route: a held file goes through XMLHttpRequest in upload(), other requests through fetch,
 * where a first promise brings the status and a second the body. Both routes receive the body as
 * an ArrayBuffer, which copyBytes() copies into a string, and both return a future that callbacks
 * settle later. An HTTP error status such as 404 still gives an HttpAnswer.
 */
#include "platform/web/WebHttp.h"

#include "platform/web/JsCallback.h"
#include "platform/web/JsPromise.h"
#include "platform/web/WebLocalFiles.h"

#include <memory>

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
        // The view points straight into the string's memory, so it is made once the string has its
        // full size; growing WebAssembly memory can detach earlier views.
        val target(emscripten::typed_memory_view(length, reinterpret_cast<unsigned char*>(out.data())));
        target.call<void>("set", bytes);
    }
    return out;
}

// A held file as the body: XMLHttpRequest, as fetch tells nothing of an upload's progress.
Future<Outcome> upload(HttpRequest request)
{
    Promise<Outcome> reply;
    val xhr = val::global("XMLHttpRequest").new_();
    xhr.call<void>("open", request.method, request.url);
    xhr.set("responseType", std::string("arraybuffer"));
    for (const auto& [name, value] : request.headers)
        xhr.call<void>("setRequestHeader", name, value);
    // Shared with the loadend callback, which keeps the progress listener alive after upload()
    // returns and frees it when the transfer ends.
    auto progress = std::make_shared<std::unique_ptr<JsCallback>>();
    if (request.onUploadProgress) {
        *progress = std::make_unique<JsCallback>([report = request.onUploadProgress](val event) {
            // Read as a double because a count above 2147483647 does not fit a 32-bit int.
            report(static_cast<std::int64_t>(event["loaded"].as<double>()));
        });
        xhr["upload"].call<void>("addEventListener", std::string("progress"), (*progress)->function());
    }
    // "loadend" comes once, after the answer or the failure.
    xhr.call<void>("addEventListener", std::string("loadend"), JsCallback::once([reply, xhr, progress](val) {
        progress->reset();
        const int status = xhr["status"].as<int>();
        // XMLHttpRequest leaves the status at 0 when no answer came, for instance after a network
        // error.
        if (status == 0) {
            reply.resolve(TransportError { "the upload did not reach the service" });
            return;
        }
        val body = xhr["response"];
        reply.resolve(HttpAnswer { status, body.isNull() || body.isUndefined() ? std::string() : copyBytes(body) });
    }));
    xhr.call<void>("send", heldFile(*request.fileBody));
    return reply.future();
}

}

Future<Outcome> WebHttp::exchange(HttpRequest request)
{
    // A file body takes precedence: request.body is not looked at when both are set.
    if (request.fileBody)
        return upload(std::move(request));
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
