#include "platform/web/WebWebSocket.h"

#include "platform/web/JsCallback.h"

#include <emscripten.h>
#include <emscripten/val.h>

namespace tovik::web {

using emscripten::val;

namespace {

// The constructor throws for a malformed address; that ends the socket like a failed connection.
EM_JS(emscripten::EM_VAL, openSocket, (emscripten::EM_VAL urlHandle), {
    try {
        var socket = new WebSocket(Emval.toValue(urlHandle));
        socket.binaryType = "arraybuffer";
        return Emval.toHandle(socket);
    } catch (error) {
        return Emval.toHandle(null);
    }
});

constexpr int stateOpen = 1;
constexpr int stateClosing = 2;

class WebWebSocketConnection final : public WebSocketConnection {
public:
    WebWebSocketConnection(const std::string& url, WebSocketHandlers handlers)
        : m_handlers(std::move(handlers))
        , m_socket(val::take_ownership(openSocket(val(url).as_handle())))
        , m_onOpen([this](val) {
            if (auto handler = m_handlers.onOpen)
                handler();
        })
        , m_onMessage([this](val event) {
            val data = event["data"];
            if (!data.isString())
                return;
            if (auto handler = m_handlers.onMessage)
                handler(data.as<std::string>());
        })
        , m_onClose([this](val event) { ended(event["code"].as<int>(), event["reason"].as<std::string>()); })
    {
        if (m_socket.isNull()) {
            // Report asynchronously, as a refused connection would be, so the caller has its
            // connection object before its handlers run.
            m_failTimer = std::make_unique<JsCallback>([this](val) { ended(1006, "invalid address"); });
            val::global().call<val>("setTimeout", m_failTimer->function(), 0);
            return;
        }
        m_socket.set("onopen", m_onOpen.function());
        m_socket.set("onmessage", m_onMessage.function());
        m_socket.set("onclose", m_onClose.function());
    }

    ~WebWebSocketConnection() override { close(); }

    void send(const std::string& text) override
    {
        // The browser throws when sending before the socket is open; such text has nowhere to go.
        if (!m_socket.isNull() && m_socket["readyState"].as<int>() == stateOpen)
            m_socket.call<void>("send", val(text));
    }

    void close() override
    {
        m_handlers = {};
        if (m_socket.isNull())
            return;
        m_socket.set("onopen", val::null());
        m_socket.set("onmessage", val::null());
        m_socket.set("onclose", val::null());
        if (m_socket["readyState"].as<int>() < stateClosing)
            m_socket.call<void>("close");
    }

private:
    void ended(int code, std::string reason)
    {
        auto handler = std::move(m_handlers.onClose);
        m_handlers = {};
        // The handler may destroy this connection: nothing touches members after it.
        if (handler)
            handler(code, reason);
    }

    WebSocketHandlers m_handlers;
    val m_socket;
    JsCallback m_onOpen;
    JsCallback m_onMessage;
    JsCallback m_onClose;
    std::unique_ptr<JsCallback> m_failTimer;
};

}

std::unique_ptr<WebSocketConnection> WebWebSocketFactory::open(const std::string& url, WebSocketHandlers handlers)
{
    return std::make_unique<WebWebSocketConnection>(url, std::move(handlers));
}

}
