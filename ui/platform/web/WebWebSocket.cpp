#include "platform/web/WebWebSocket.h"

#include "platform/SocketReceiveBuffer.h"
#include "platform/web/JsCallback.h"

#include <emscripten.h>
#include <emscripten/val.h>

#include <string>

namespace tovik::web {

namespace {

class WebWebSocketConnection;

// Where the listeners write the text of a frame (or a close reason) before calling in. Room for
// a frame of maxWebSocketFrameBytes UTF-16 units at three bytes each and the terminating zero: a
// larger frame is refused before it is copied into the module.
SocketReceiveBuffer g_incoming(3 * maxWebSocketFrameBytes + 1);
// What a handler is given: the frame's bytes copied out of g_incoming (see withIncoming).
std::string g_frame;

// Every frame crosses here, so the listeners encode its text straight into the module's memory
// in one pass of their own (into room for the worst case of three bytes per UTF-16 unit; the
// browser's TextEncoder.encodeInto and the toolkit's stringToUTF8 were both slower here) and call
// plain exported functions, looked up once per socket: no embind values per frame. A text frame
// holds no lone surrogate (the browser decoded it from UTF-8), so the encoding is exact; one in a
// close reason would come out as an ill-formed sequence, which the readers refuse. The room they
// write into is the one the module granted, recorded only once granted, and each write is bounded
// by it; a refused reservation is reported as size -1 and ends the connection. The listeners name
// their connection by its address; they are detached (or, after the close event, done) before the
// connection is destroyed, so no late event reaches freed state. The constructor throws for a
// malformed address; that ends the socket like a failed connection.
EM_JS(bool, openSocket, (WebWebSocketConnection* id, const char* url), {
    var socket;
    try {
        socket = new WebSocket(UTF8ToString(url));
    } catch (error) {
        return false;
    }
    socket.binaryType = "arraybuffer";
    var room = Module["tovikSocketRoom"] || (Module["tovikSocketRoom"] = { at: 0, size: 0 });
    var reserve = Module["_tovikSocketBuffer"];
    var opened = Module["_tovikSocketOpened"];
    var delivered = Module["_tovikSocketMessage"];
    var closed = Module["_tovikSocketClosed"];
    var pass = function(text) {
        var n = text.length;
        if (!(room.size >= n * 3)) {
            var asked = Math.max(n * 3, 4096);
            var at = reserve(asked);
            if (!at)
                return -1;
            room.at = at;
            room.size = asked;
        }
        // Read after the reservation, which may have grown the memory and replaced the view.
        var heap = HEAPU8;
        var p = room.at;
        for (var i = 0; i < n; ++i) {
            var u = text.charCodeAt(i);
            if (u < 0x80) {
                heap[p++] = u;
            } else if (u < 0x800) {
                heap[p++] = 0xC0 | (u >> 6);
                heap[p++] = 0x80 | (u & 63);
            } else if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && (text.charCodeAt(i + 1) & 0xFC00) === 0xDC00) {
                u = 0x10000 + ((u & 0x3FF) << 10) + (text.charCodeAt(++i) & 0x3FF);
                heap[p++] = 0xF0 | (u >> 18);
                heap[p++] = 0x80 | ((u >> 12) & 63);
                heap[p++] = 0x80 | ((u >> 6) & 63);
                heap[p++] = 0x80 | (u & 63);
            } else {
                heap[p++] = 0xE0 | (u >> 12);
                heap[p++] = 0x80 | ((u >> 6) & 63);
                heap[p++] = 0x80 | (u & 63);
            }
        }
        return p - room.at;
    };
    socket.onopen = function() { opened(id); };
    socket.onmessage = function(event) {
        var data = event.data;
        if (typeof data === "string")
            delivered(id, pass(data));
    };
    socket.onclose = function(event) {
        delete Module["tovikSockets"][id];
        closed(id, event.code, pass(event.reason));
    };
    (Module["tovikSockets"] = Module["tovikSockets"] || {})[id] = socket;
    return true;
});

// The browser throws when sending before the socket is open; such text has nowhere to go.
EM_JS(void, sendText, (WebWebSocketConnection* id, const char* text, int size), {
    var socket = Module["tovikSockets"][id];
    if (socket && socket.readyState === 1)
        socket.send(UTF8ToString(text, size));
});

EM_JS(void, closeSocket, (WebWebSocketConnection* id), {
    var socket = Module["tovikSockets"][id];
    if (!socket)
        return;
    delete Module["tovikSockets"][id];
    socket.onopen = socket.onmessage = socket.onclose = null;
    if (socket.readyState < 2)
        socket.close();
});

class WebWebSocketConnection final : public WebSocketConnection {
public:
    WebWebSocketConnection(const std::string& url, WebSocketHandlers handlers)
        : m_handlers(std::move(handlers))
    {
        if (!openSocket(this, url.c_str())) {
            // Report asynchronously, as a refused connection would be, so the caller has its
            // connection object before its handlers run.
            m_failTimer = std::make_unique<JsCallback>([this](emscripten::val) { ended(1006, "invalid address"); });
            emscripten::val::global().call<void>("setTimeout", m_failTimer->function(), 0);
            return;
        }
    }

    ~WebWebSocketConnection() override { close(); }

    void send(const std::string& text) override
    {
        sendText(this, text.data(), static_cast<int>(text.size()));
    }

    void close() override
    {
        m_handlers = {};
        closeSocket(this);
    }

    void opened()
    {
        if (auto handler = m_handlers.onOpen)
            handler();
    }

    // A frame that does not fit: the socket goes at once, as if the far side had closed it.
    void refuseFrame()
    {
        closeSocket(this);
        ended(webSocketFrameTooBig, "frame too big");
    }

    void message(const std::string& text)
    {
        // A copy: the handler may close this connection, which clears m_handlers under it.
        if (auto handler = m_handlers.onMessage)
            handler(text);
    }

    void ended(int code, const std::string& reason)
    {
        auto handler = std::move(m_handlers.onClose);
        m_handlers = {};
        // The handler may destroy this connection: nothing touches members after it.
        if (handler)
            handler(code, reason);
    }

private:
    WebSocketHandlers m_handlers;
    std::unique_ptr<JsCallback> m_failTimer;
};

WebWebSocketConnection& connectionAt(void* address)
{
    return *static_cast<WebWebSocketConnection*>(address);
}

// Copies the listener's `size` bytes out of the shared buffer for the call, into a string taken
// out of g_frame for it, so that nothing a handler does can overwrite them; puts it back afterwards
// (when it is the bigger) so that the next frame reuses its room. False, without a call, when the
// listener had no room for them.
template<class Use>
bool withIncoming(int size, Use use)
{
    auto bytes = size < 0 ? std::nullopt : g_incoming.written(static_cast<std::size_t>(size));
    if (!bytes)
        return false;
    std::string text = std::move(g_frame);
    text.assign(bytes->data(), bytes->size());
    use(text);
    if (text.capacity() > g_frame.capacity())
        g_frame = std::move(text);
    return true;
}

}

}

extern "C" {

// Grows the shared buffer to at least `size` bytes and returns where the listeners write, or null
// when it cannot (see SocketReceiveBuffer::reserve).
EMSCRIPTEN_KEEPALIVE char* tovikSocketBuffer(int size)
{
    return size < 0 ? nullptr : tovik::web::g_incoming.reserve(static_cast<std::size_t>(size));
}

EMSCRIPTEN_KEEPALIVE void tovikSocketOpened(void* connection)
{
    tovik::web::connectionAt(connection).opened();
}

EMSCRIPTEN_KEEPALIVE void tovikSocketMessage(void* connection, int size)
{
    auto& socket = tovik::web::connectionAt(connection);
    bool fits = size >= 0 && static_cast<std::size_t>(size) <= tovik::maxWebSocketFrameBytes;
    if (!fits || !tovik::web::withIncoming(size, [&](const std::string& text) { socket.message(text); }))
        socket.refuseFrame();
}

EMSCRIPTEN_KEEPALIVE void tovikSocketClosed(void* connection, int code, int size)
{
    auto& socket = tovik::web::connectionAt(connection);
    // A reason that found no room is not worth keeping the code from the connection.
    if (!tovik::web::withIncoming(size, [&](const std::string& reason) { socket.ended(code, reason); }))
        socket.ended(code, {});
}

}

namespace tovik::web {

std::unique_ptr<WebSocketConnection> WebWebSocketFactory::open(const std::string& url, WebSocketHandlers handlers)
{
    return std::make_unique<WebWebSocketConnection>(url, std::move(handlers));
}

}
