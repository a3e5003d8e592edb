/*
 * Checks the text forms the link depends on by handing strings straight to the functions, with no
 * sockets or timers. The layers nest: decodeEnginePacket strips the Engine.IO type digit, and what
 * remains of a message is what decodeSocketPacket reads, so 42["a",1] becomes 2["a",1] on the way
 * in. Malformed input must give a result that tests false, which is why the refusal cases are
 * loops of bad strings.
 */
#include "realtime/EnginePacket.h"
#include "realtime/ServiceAddress.h"
#include "realtime/SocketPacket.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using nlohmann::json;

TEST(ServiceAddress, MapsOriginToWebSocketAddress)
{
    const std::string query = "/socket.io/?EIO=4&transport=websocket";
    struct Case {
        const char* origin;
        std::optional<std::string> address;
    };
    // The port is dropped only when it is the scheme's default: 443 for https, 80 for http, while
    // 8443 and 9000 stay. A trailing slash must not double the one that starts the query path. In
    // [::1]:443 only the colon after the bracket begins a port.
    const Case cases[] = {
        { "https://chat.example.org", "wss://chat.example.org" + query },
        { "https://chat.example.org:443", "wss://chat.example.org" + query },
        { "https://chat.example.org:8443/", "wss://chat.example.org:8443" + query },
        { "http://127.0.0.1:8787", "ws://127.0.0.1:8787" + query },
        { "http://localhost:80", "ws://localhost" + query },
        { "https://[::1]:443", "wss://[::1]" + query },
        { "https://[::1]:9000", "wss://[::1]:9000" + query },
        { "ftp://chat.example.org", std::nullopt },
        { "https://", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(realtimeAddress(c.origin), c.address) << c.origin;
}

TEST(EnginePacket, DecodesTypeAndData)
{
    // A bare type digit is a whole packet; its data is empty, not missing.
    auto ping = decodeEnginePacket("2");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->type, EnginePacketType::Ping);
    EXPECT_EQ(ping->data, "");
    // Only the first digit is the Engine.IO type; the 2 after it belongs to the Socket.IO packet
    // and must stay in the data.
    auto message = decodeEnginePacket("42[\"a\",1]");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type, EnginePacketType::Message);
    EXPECT_EQ(message->data, "2[\"a\",1]");
    for (const char* bad : { "", "7", "x", "b4AAEC" })
        EXPECT_FALSE(decodeEnginePacket(bad)) << bad;
}

TEST(EnginePacket, ReadsHandshakeOnlyWhenComplete)
{
    // The unused "upgrades" field must not make the decoder refuse the handshake.
    auto handshake = decodeEngineHandshake(R"({"sid":"abc","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
    ASSERT_TRUE(handshake);
    EXPECT_EQ(handshake->sid, "abc");
    EXPECT_EQ(handshake->pingInterval, 25000);
    EXPECT_EQ(handshake->pingTimeout, 20000);
    EXPECT_EQ(handshake->maxPayload, 1000000);
    // After the three texts that are no JSON object come a missing maxPayload, a numeric sid, an
    // interval given as text and a negative interval.
    for (const char* bad : { "", "{", "[]", R"({"sid":"a","pingInterval":1,"pingTimeout":1})",
             R"({"sid":1,"pingInterval":1,"pingTimeout":1,"maxPayload":1})",
             R"({"sid":"a","pingInterval":"1","pingTimeout":1,"maxPayload":1})",
             R"({"sid":"a","pingInterval":-5,"pingTimeout":1,"maxPayload":1})" })
        EXPECT_FALSE(decodeEngineHandshake(bad)) << bad;
}

TEST(SocketPacket, DecodesEveryFormTheServiceSends)
{
    // These inputs lack the leading 4 of the Engine.IO message, which is already stripped at this
    // layer.
    auto connect = decodeSocketPacket(R"(0{"sid":"s1","pid":"p1"})");
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->type, SocketPacketType::Connect);
    EXPECT_EQ(connect->data["pid"], "p1");

    // No digits stand between the type and the array, so there is no acknowledgement id. The
    // trailing offset stays in the data as a third element.
    auto event = decodeSocketPacket(R"(2["message:new",{"id":"m1"},"offset-7"])");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, SocketPacketType::Event);
    EXPECT_EQ(event->nsp, "/");
    EXPECT_FALSE(event->id);
    EXPECT_EQ(event->data, json::parse(R"(["message:new",{"id":"m1"},"offset-7"])"));

    // The first digit is the type and the rest up to the bracket is the id: 312 reads as type 3,
    // id 12.
    auto ack = decodeSocketPacket(R"(312[{"message":{"id":"m1"}}])");
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->type, SocketPacketType::Ack);
    EXPECT_EQ(ack->id, 12);

    // A namespace runs from the slash to the comma, and the id follows the comma.
    auto other = decodeSocketPacket(R"(2/admin,3["x",1])");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->nsp, "/admin");
    EXPECT_EQ(other->id, 3);

    auto refusal = decodeSocketPacket(R"(4{"message":"UNAUTHORIZED","data":{"code":1}})");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->type, SocketPacketType::ConnectError);

    auto disconnect = decodeSocketPacket("1");
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->type, SocketPacketType::Disconnect);
}

TEST(SocketPacket, RefusesWhatDoesNotFitItsType)
{
    // The type decides which data is allowed: an array led by a text for 2, an array for 3, an
    // object for 0 and nothing for 1. In the long-id row the first 2 is the type and the sixteen
    // digits after it are the id.
    for (const char* bad : {
             "",                       // empty
             "7[\"x\"]",               // unknown type
             "2[\"x\"",                // broken JSON
             "2{\"x\":1}",             // event data not an array
             "2[]",                    // event without a name
             "2[{\"x\":1}]",           // event name not a text
             "2[\"connect\",{}]",      // reserved name
             "2[\"disconnect\"]",      // reserved name
             "3{\"x\":1}",             // ack data not an array
             "0[1]",                   // connect data not an object
             "1{}",                    // disconnect with data
             "51-[\"x\",{\"_placeholder\":true,\"num\":0}]", // binary attachments
             "21234567890123456[\"x\"]", // ack id beyond exact counting
             "2[\"x\"] trailing",      // junk after the JSON
         })
        EXPECT_FALSE(decodeSocketPacket(bad)) << bad;
}

TEST(SocketPacket, EncodesForTheDefaultNamespace)
{
    // The results carry no Engine.IO digit and no namespace, since the default one is left out of
    // the text.
    EXPECT_EQ(encodeConnect(json { { "token", "t" } }), R"(0{"token":"t"})");
    EXPECT_EQ(encodeDisconnect(), "1");
    EXPECT_EQ(encodeEvent("typing:start", json { { "channelId", "c1" } }, std::nullopt), R"(2["typing:start",{"channelId":"c1"}])");
    EXPECT_EQ(encodeEvent("message:send", json { { "content", "привет" } }, 7), R"(27["message:send",{"content":"привет"}])");
    // A broken byte in user text is replaced, not a reason to fail the emit.
    EXPECT_EQ(encodeEvent("x", json("a\xFF"), std::nullopt), "2[\"x\",\"a\xEF\xBF\xBD\"]");
}

}
}
