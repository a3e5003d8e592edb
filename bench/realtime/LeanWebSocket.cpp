/*
 * Passes WebSocket traffic between the browser and C++ as plain integers and pointers. Each
 * connection takes an id that keys two tables, one of C++ objects and one of JavaScript sockets.
 * Sends and closes go out by id, and browser events return through leanEvent, which looks the
 * object up again. Closing removes the id from both tables, so a later event finds no object.
 */
#include "LeanWebSocket.h"

#include <emscripten.h>

#include <map>
#include <string>

namespace bench {

namespace {

class LeanWebSocket;
std::map<int, LeanWebSocket*>& sockets()
{
    static std::map<int, LeanWebSocket*> table;
    return table;
}
int g_nextId = 1;

EM_JS(void, leanOpen, (int id, const char* url), {
    var socket = new WebSocket(UTF8ToString(url));
    Module.leanSockets = Module.leanSockets || {};
    Module.leanSockets[id] = socket;
    socket.onopen = function() { Module._leanEvent(id, 0, 0, 0); };
    socket.onclose = function(e) { Module._leanEvent(id, 2, 0, e.code); };
    socket.onmessage = function(e) {
        var text = e.data;
        if (typeof text !== "string") return;
        // One byte more for the terminator stringToUTF8 writes: "é" allocates 3 bytes and reports
        // 2.
        var size = lengthBytesUTF8(text) + 1;
        var buffer = Module._malloc(size);
        stringToUTF8(text, buffer, size);
        Module._leanEvent(id, 1, buffer, size - 1);
        Module._free(buffer);
    };
});
// Text given while the socket is not open (readyState 1) is dropped, not queued.
EM_JS(void, leanSend, (int id, const char* text, int size), {
    var socket = Module.leanSockets[id];
    if (socket && socket.readyState === 1) socket.send(UTF8ToString(text, size));
});
EM_JS(void, leanClose, (int id), {
    var socket = Module.leanSockets[id];
    if (!socket) return;
    socket.onopen = socket.onclose = socket.onmessage = null;
    if (socket.readyState < 2) socket.close();
    delete Module.leanSockets[id];
});

class LeanWebSocket final : public tovik::WebSocketConnection {
public:
    LeanWebSocket(const std::string& url, tovik::WebSocketHandlers handlers) : m_id(g_nextId++), m_handlers(std::move(handlers))
    {
        sockets()[m_id] = this;
        leanOpen(m_id, url.c_str());
    }
    ~LeanWebSocket() override { close(); }
    void send(const std::string& text) override { leanSend(m_id, text.data(), static_cast<int>(text.size())); }
    void close() override
    {
        m_handlers = {};
        // A repeated close, such as the destructor's after an explicit one, erases nothing and
        // skips the JavaScript side.
        if (sockets().erase(m_id))
            leanClose(m_id);
    }

    void event(int kind, const char* data, int sizeOrCode)
    {
        if (kind == 0 && m_handlers.onOpen) {
            m_handlers.onOpen();
        } else if (kind == 1 && m_handlers.onMessage) {
            // The JavaScript side frees its buffer once this call returns, so the text is copied.
            m_message.assign(data, static_cast<std::size_t>(sizeOrCode));
            m_handlers.onMessage(m_message);
        } else if (kind == 2) {
            // Moved out first because close() clears the handlers; the local also survives if the
            // handler destroys this object.
            auto onClose = std::move(m_handlers.onClose);
            close();
            if (onClose)
                onClose(sizeOrCode, {});
        }
    }

private:
    int m_id;
    tovik::WebSocketHandlers m_handlers;
    std::string m_message; // reused: no allocation per frame once it is big enough
};

}

extern "C" EMSCRIPTEN_KEEPALIVE void leanEvent(int id, int kind, const char* data, int sizeOrCode)
{
    auto it = sockets().find(id);
    if (it != sockets().end())
        it->second->event(kind, data, sizeOrCode);
}

std::unique_ptr<tovik::WebSocketConnection> LeanWebSocketFactory::open(const std::string& url, tovik::WebSocketHandlers handlers)
{
    return std::make_unique<LeanWebSocket>(url, std::move(handlers));
}

}
