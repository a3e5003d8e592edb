// Bench page module: connects a RealtimeLink to the bench server, asks it for a burst of events
// and reports how long decoding and dispatching them all took.
#include "platform/web/WebPlatform.h"
#include "realtime/RealtimeLink.h"
#include "platform/Platform.h"
#include "realtime/ServiceAddress.h"

#include <emscripten.h>
#include <emscripten/val.h>

#include <memory>
#include <string>

namespace {

EM_JS(void, reportResult, (double ms, int count, int checksum), {
    // After the current message listener returns, so that the page counts its time too.
    setTimeout(function() { window.benchResult = { ms: ms, count: count, checksum: checksum, busyMs: window.busyMs }; });
});

std::unique_ptr<tovik::RealtimeLink> g_link;
int g_expected = 0;
int g_received = 0;
int g_checksum = 0;
double g_start = 0;

}

int main()
{
    tovik::installWebPlatform();
    auto config = emscripten::val::global("benchConfig");
    auto address = tovik::realtimeAddress(config["origin"].as<std::string>());
    g_expected = config["count"].as<int>();
    if (config["platformOnly"].as<bool>()) {
        static std::unique_ptr<tovik::WebSocketConnection> ws;
        tovik::WebSocketHandlers h;
        h.onMessage = [](const std::string& text) {
            if (text == "2") { ws->send("3"); return; }
            if (text[0] == '0') { ws->send("40{\"token\":\"bench\"}"); return; }
            if (text.rfind("40", 0) == 0) { g_start = emscripten_get_now(); ws->send("42[\"blast\",{\"count\":" + std::to_string(g_expected) + "}]"); return; }
            g_checksum += text.size();
            if (++g_received == g_expected)
                reportResult(emscripten_get_now() - g_start, g_received, g_checksum);
        };
        ws = tovik::platform().webSockets.open(*address, std::move(h));
        return 0;
    }
    g_link = std::make_unique<tovik::RealtimeLink>(*address, std::string("bench"));
    // The same work as the official client's handler: count, and read one field of the payload.
    g_link->on("message:new", [](const nlohmann::json& message) {
        g_checksum += static_cast<int>(message.at("content").get_ref<const std::string&>().size());
        if (++g_received == g_expected)
            reportResult(emscripten_get_now() - g_start, g_received, g_checksum);
    });
    g_link->onConnect([] {
        g_start = emscripten_get_now();
        g_link->emit("blast", nlohmann::json { { "count", g_expected } });
    });
    return 0;
}
