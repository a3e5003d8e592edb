// Bench page module: connects a RealtimeLink to the bench server, asks it for a burst of events
// and reports how long taking them all took. With `platformOnly` it uses the browser platform's
// WebSocket alone, counting frames without decoding them, to show what the platform layer costs.
#include "platform/Platform.h"
#include "platform/web/WebPlatform.h"
#include "realtime/RealtimeLink.h"
#include "realtime/ServiceAddress.h"

#include <emscripten.h>
#include <emscripten/val.h>

#include <memory>
#include <string>

namespace {

EM_JS(void, reportResult, (double ms, int count), {
    // After the current message listener returns, so that the page counts its time too.
    setTimeout(function() { window.benchResult = { ms: ms, count: count, busyMs: window.busyMs }; });
});

std::unique_ptr<tovik::RealtimeLink> g_link;
std::unique_ptr<tovik::WebSocketConnection> g_socket;
int g_expected = 0;
int g_received = 0;
std::size_t g_checksum = 0;
double g_start = 0;

void received()
{
    if (++g_received == g_expected)
        reportResult(emscripten_get_now() - g_start, g_received);
}

void start(const std::string& address)
{
    g_link = std::make_unique<tovik::RealtimeLink>(address, std::string("bench"));
    // The same work as the official client's handler: count, and read one field of the payload.
    g_link->on("message:new", [](const nlohmann::json& message) {
        g_checksum += message.at("content").get_ref<const std::string&>().size();
        received();
    });
    g_link->onConnect([] {
        g_start = emscripten_get_now();
        g_link->emit("blast", nlohmann::json { { "count", g_expected } });
    });
}

// Just enough of the handshake by hand to get the burst.
void startPlatformOnly(const std::string& address)
{
    tovik::WebSocketHandlers handlers;
    handlers.onMessage = [](const std::string& text) {
        if (text == "2") {
            g_socket->send("3");
        } else if (text[0] == '0') {
            g_socket->send(R"(40{"token":"bench"})");
        } else if (text.rfind("40", 0) == 0) {
            g_start = emscripten_get_now();
            g_socket->send(R"(42["blast",{"count":)" + std::to_string(g_expected) + "}]");
        } else {
            g_checksum += text.size();
            received();
        }
    };
    g_socket = tovik::platform().webSockets.open(address, std::move(handlers));
}

}

int main()
{
    auto config = emscripten::val::global("benchConfig");
    tovik::installWebPlatform();
    auto address = tovik::realtimeAddress(config["origin"].as<std::string>());
    g_expected = config["count"].as<int>();
    if (config["platformOnly"].as<bool>())
        startPlatformOnly(*address);
    else
        start(*address);
    return 0;
}
