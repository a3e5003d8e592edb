// Bench page module: connects a RealtimeLink to the bench server, asks it for a burst of events
// and reports how long decoding and dispatching them all took.
#include "platform/web/WebPlatform.h"
#include "realtime/RealtimeLink.h"
#include "realtime/ServiceAddress.h"

#include <emscripten.h>

#include <memory>
#include <string>

namespace {

EM_JS(char*, benchOrigin, (), { return stringToNewUTF8(window.benchConfig.origin); });
EM_JS(int, benchCount, (), { return window.benchConfig.count; });
EM_JS(void, reportResult, (double ms, int count, int checksum), {
    window.benchResult = { ms: ms, count: count, checksum: checksum };
});

std::unique_ptr<tovik::RealtimeLink> g_link;
int g_expected = 0;
int g_received = 0;
int g_checksum = 0;
double g_start = 0;

}

int main()
{
    EM_ASM({ console.log('main start'); });
    tovik::installWebPlatform();
    char* origin = benchOrigin();
    auto address = tovik::realtimeAddress(origin);
    free(origin);
    g_expected = benchCount();
    EM_ASM({ console.log('link ' + UTF8ToString($0)); }, address->c_str());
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
