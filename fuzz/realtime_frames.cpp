// Frames from the service: Engine.IO packets that carry Socket.IO packets that carry JSON. The
// input is a run of frames separated by zero bytes. Each frame goes through the stateless decoders
// and is then delivered to a live link, whose handlers read the payloads as the event records, as
// the program's own handlers do. A frame that starts with 0xFF drops the transport instead, so
// the fuzzer also walks the reconnection paths; one that starts with 0xFE does too but leaves the
// next session's CONNECT unanswered, so that the frames after it arrive before the answer.
#include "api/ApiClient.h"
#include "platform/fake/FakePlatform.h"
#include "realtime/EnginePacket.h"
#include "realtime/Events.h"
#include "api/JsonReader.h"
#include "realtime/RealtimeLink.h"
#include "realtime/SocketPacket.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tovik;
using nlohmann::json;

namespace {

template<class T>
void handle(RealtimeLink& link, const char* event)
{
    link.on(event, [](const json& payload) { (void)decode<T>(payload); });
}

void serve(FakePlatform& fake, bool answerConnect)
{
    auto peer = fake.webSockets.last();
    if (!peer || peer->open || peer->released || peer->closedByClient)
        return;
    peer->accept();
    peer->deliver(R"(0{"sid":"e","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
    if (answerConnect)
        peer->deliver(R"(40{"sid":"s","pid":"p"})");
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    FakePlatform fake;
    // With a renewal, so that a DISCONNECT from the service walks the way back too.
    RealtimeLink link("ws://service.test/socket.io/?EIO=4&transport=websocket", std::string("token"),
        [] { return Future<std::optional<std::string>>::ready(std::string("renewed")); });
    handle<Message>(link, events::messageNew);
    handle<Message>(link, events::messageUpdated);
    handle<MessageDeleted>(link, events::messageDeleted);
    handle<PresenceUpdate>(link, events::presenceUpdate);
    handle<TypingUpdate>(link, events::typingUpdate);
    handle<IncomingCall>(link, events::callIncoming);
    handle<ChannelRef>(link, events::callCancelled);
    handle<CallDeclined>(link, events::callDeclined);
    handle<OccupancyMap>(link, events::voiceSnapshot);
    handle<VoiceParticipants>(link, events::voiceParticipants);
    handle<FriendRequest>(link, events::friendRequestNew);
    handle<PublicUser>(link, events::friendAccepted);
    link.onConnect([&link] { link.emit(events::channelJoin, json { { "channelId", "c1" } }); });
    serve(fake, true);
    for (int i = 0; i < 3; ++i)
        link.emitWithAck(events::messageSend, json { { "channelId", "c1" }, { "content", "x" } },
            [](const json& value) { (void)decode<SendMessageAck>(value); });

    while (!input.empty()) {
        const auto end = input.find('\0');
        const auto frame = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view {} : input.substr(end + 1);

        if (auto packet = decodeEnginePacket(frame)) {
            if (packet->type == EnginePacketType::Open)
                (void)decodeEngineHandshake(packet->data);
            if (packet->type == EnginePacketType::Message)
                (void)decodeSocketPacket(packet->data);
        }
        (void)readJson(frame);

        auto peer = fake.webSockets.last();
        const auto first = frame.empty() ? 0 : static_cast<unsigned char>(frame[0]);
        if (first == 0xFF || first == 0xFE) {
            if (peer)
                peer->drop();
            fake.timers.advance(5000);
            serve(fake, first == 0xFF);
        } else if (peer && peer->open) {
            peer->deliver(std::string(frame));
        }
    }
    fake.timers.advance(60000);
    link.disconnect();
    return 0;
}
