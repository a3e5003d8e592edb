// Bench page module: connects a RealtimeLink to the bench server, asks it for a warm-up burst and
// then for the timed burst of events, and reports how long taking the timed one took. With `platformOnly` it uses the browser platform's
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

EM_JS(void, resetBusyTime, (), {
    window.busyMs = 0;
});

std::unique_ptr<tovik::RealtimeLink> g_link;
std::unique_ptr<tovik::WebSocketConnection> g_socket;
int g_warmup = 0;
int g_warmed = 0;
int g_expected = 0;
int g_received = 0;
std::size_t g_checksum = 0;
double g_start = 0;

// Asks for `count` events, through the link or (platform only) the bare socket.
void (*g_askFor)(int count) = nullptr;

void startTimed()
{
    resetBusyTime();
    g_start = emscripten_get_now();
    g_askFor(g_expected);
}

void connected()
{
    if (g_warmup > 0)
        g_askFor(g_warmup);
    else
        startTimed();
}

void received()
{
    if (g_warmed < g_warmup) {
        if (++g_warmed == g_warmup)
            startTimed();
        return;
    }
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
    g_askFor = [](int count) { g_link->emit("blast", nlohmann::json { { "count", count } }); };
    g_link->onConnect(connected);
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
            connected();
        } else {
            g_checksum += text.size();
            received();
        }
    };
    g_askFor = [](int count) { g_socket->send(R"(42["blast",{"count":)" + std::to_string(count) + "}]"); };
    g_socket = tovik::platform().webSockets.open(address, std::move(handlers));
}

}

int main()
{
    auto config = emscripten::val::global("benchConfig");
    tovik::installWebPlatform();
    auto address = tovik::realtimeAddress(config["origin"].as<std::string>());
    g_expected = config["count"].as<int>();
    g_warmup = config["warmup"].as<int>();
    if (config["platformOnly"].as<bool>())
        startPlatformOnly(*address);
    else
        start(*address);
    return 0;
}
