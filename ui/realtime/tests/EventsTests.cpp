/*
 * Pins down the JSON form of the realtime payload types in both directions: requests are written
 * and read back, incoming payloads are only read, and bad ones must throw.
 */
#include "realtime/Events.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using nlohmann::json;

TEST(RealtimeEvents, OptionalMembersAreLeftOutNotNulled)
{
    SendMessageRequest text { "c1", "привет", "0d6f3c1e-4b7a-4c55-9a8e-1f2b3c4d5e6f", std::nullopt, std::nullopt, {} };
    // Comparing parsed values ignores member order but fails on an extra key, so both empty
    // optionals and the empty attachment list must leave no key at all, not null or [].
    EXPECT_EQ(json(text), json::parse(R"({"channelId":"c1","content":"привет","clientTempId":"0d6f3c1e-4b7a-4c55-9a8e-1f2b3c4d5e6f"})"));
    SendMessageRequest sticker { "c1", "", "u", "cat", std::nullopt, {} };
    SendMessageRequest files { "c1", "", "u", std::nullopt, std::nullopt, { "a1", "a2" } };
    EXPECT_EQ(json(files)["attachmentIds"], json::array({ "a1", "a2" }));
    // Reading back relies on absent keys being accepted: the sticker's key was never written here.
    EXPECT_EQ(json(files).get<SendMessageRequest>(), files);
    EXPECT_EQ(json(sticker)["stickerId"], "cat");
    EXPECT_EQ(json(sticker).get<SendMessageRequest>(), sticker);
    EXPECT_EQ(json(ChannelRef { "c9" }).dump(), R"({"channelId":"c9"})");
}

TEST(RealtimeEvents, ReadsIncomingPayloads)
{
    auto ack = json::parse(R"({"error":"NOT_A_MEMBER"})").get<SendMessageAck>();
    EXPECT_EQ(ack.error, "NOT_A_MEMBER");
    EXPECT_FALSE(ack.message);

    // Unlike the requests written above, incoming objects may carry explicit nulls (avatarUrl,
    // editedAt), and reading must accept them.
    auto stored = json::parse(R"({"message":{"id":"m1","channelId":"c1","authorId":"u1",
        "author":{"id":"u1","username":"ivan","displayName":"Иван","avatarUrl":null,"statusText":null},
        "content":"hi","stickerId":null,"createdAt":"2026-01-01T00:00:00.000Z","editedAt":null}})").get<SendMessageAck>();
    ASSERT_TRUE(stored.message);
    EXPECT_EQ(stored.message->author.displayName, "Иван");

    // Unknown members such as channelId here are skipped, not rejected.
    auto typing = json::parse(R"({"userId":"u1","typing":true,"channelId":"ignored"})").get<TypingUpdate>();
    EXPECT_EQ(typing, (TypingUpdate { "u1", true }));
    auto presence = json::parse(R"({"userId":"u2","status":"DND"})").get<PresenceUpdate>();
    EXPECT_EQ(presence.status, Presence::Dnd);
    auto call = json::parse(R"({"channelId":"v1","from":{"id":"u3","username":"olga","displayName":"Ольга","avatarUrl":"/a.png"}})").get<IncomingCall>();
    EXPECT_EQ(call.from.avatarUrl, "/a.png");
    auto occupancy = json::parse(R"({"v1":["u1","u2"],"v2":[]})").get<OccupancyMap>();
    EXPECT_EQ(occupancy.at("v1"), (std::vector<std::string> { "u1", "u2" }));
    // An empty list still makes an entry; at() would throw had "v2" been dropped.
    EXPECT_TRUE(occupancy.at("v2").empty());

    // Both texts are valid JSON, so the exception has to come from the conversion: an unknown
    // status gets no fallback value, and a missing userId is an error.
    EXPECT_THROW(json::parse(R"({"userId":"u2","status":"AWAY"})").get<PresenceUpdate>(), json::exception);
    EXPECT_THROW(json::parse(R"({"typing":true})").get<TypingUpdate>(), json::exception);
}

}
}
