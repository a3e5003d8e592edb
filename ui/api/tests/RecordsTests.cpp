/*
 * Checks how JSON from the service becomes records and how messages are written back. Message
 * cases are parsed, decoded and, when they succeed, dumped again and compared as text, which shows
 * both what was read and what was dropped. The other tests decode the remaining records one by one
 * and look at chosen members or at the refusal. A shared author object runs through them, so its
 * unknown member is met wherever a user is nested.
 */
#include "api/ApiClient.h"
#include "api/Records.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using nlohmann::json;

// The member "extra" belongs to no user record: it must not cause a refusal, and it must be gone
// when the record is written.
const char* const authorJson = R"({"id":"u1","username":"ivan","displayName":"Иван","avatarUrl":null,"statusText":"hi","extra":1})";

// Reads each input as a Message and, where that must succeed, compares what is written back with
// the expected text.
TEST(Records, ReadAndWriteMessages)
{
    struct Case {
        const char* name;
        std::string input;
        bool ok;
        // Left out in the cases that must fail, since there is no record to write back.
        std::string written {}; // the record written back, as compact JSON
    };
    const std::string author = R"("author":)" + std::string(authorJson);
    // The author as it is written back. Members stand in alphabetical order because nlohmann::json
    // keeps the keys of an object sorted, so the order of the input does not matter; the expected
    // texts below follow the same order.
    const std::string authorOut = R"("author":{"avatarUrl":null,"displayName":"Иван","id":"u1","statusText":"hi","username":"ivan"})";
    // Absent and null nullables end up alike: stickerId, editedAt and replyTo are written as null
    // and missing reactions as an empty list. By contrast clientTempId and state appear in the
    // output only when the input had them.
    const Case cases[] = {
        { "from the service, nulls kept, unknown members dropped",
            R"({"id":"m1","channelId":"c1","authorId":"u1",)" + author
                + R"(,"content":"привет","stickerId":null,"createdAt":"2026-01-01T10:00:00.000Z","editedAt":null,"reactions":[]})",
            true,
            R"({)" + authorOut
                + R"(,"authorId":"u1","channelId":"c1","content":"привет","createdAt":"2026-01-01T10:00:00.000Z","editedAt":null,"id":"m1","reactions":[],"replyTo":null,"stickerId":null})" },
        { "absent nullables read as none and are written as null",
            R"({"id":"m1","channelId":"c1","authorId":"u1",)" + author + R"(,"content":"","createdAt":"t"})", true,
            R"({)" + authorOut
                + R"(,"authorId":"u1","channelId":"c1","content":"","createdAt":"t","editedAt":null,"id":"m1","reactions":[],"replyTo":null,"stickerId":null})" },
        { "program-only members written only when set",
            R"({"id":"temp:x","channelId":"c1","authorId":"u1",)" + author
                + R"(,"content":"","stickerId":"cat","createdAt":"t","editedAt":"t2","clientTempId":"x","state":"FAILED"})",
            true,
            R"({)" + authorOut
                + R"(,"authorId":"u1","channelId":"c1","clientTempId":"x","content":"","createdAt":"t","editedAt":"t2","id":"temp:x","reactions":[],"replyTo":null,"state":"FAILED","stickerId":"cat"})" },
        { "a reply with its reactions",
            R"({"id":"m2","channelId":"c1","authorId":"u1",)" + author
                + R"(,"content":"да","createdAt":"t","replyTo":{"id":"m1","authorId":"u1",)" + author
                + R"(,"content":"вопрос","stickerId":null},"reactions":[{"emoji":"👍","count":2,"userIds":["u1","u2"]}]})",
            true,
            R"({)" + authorOut + R"(,"authorId":"u1","channelId":"c1","content":"да","createdAt":"t","editedAt":null,"id":"m2","reactions":[{"count":2,"emoji":"👍","userIds":["u1","u2"]}],"replyTo":{)"
                + authorOut + R"(,"authorId":"u1","content":"вопрос","id":"m1","stickerId":null},"stickerId":null})" },
        { "a quote without its author", R"({"id":"m1","channelId":"c1","authorId":"u1",)" + author + R"(,"content":"","createdAt":"t","replyTo":{"id":"m0","authorId":"u1","content":""}})", false },
        { "a reaction's users not text", R"({"id":"m1","channelId":"c1","authorId":"u1",)" + author + R"(,"content":"","createdAt":"t","reactions":[{"emoji":"👍","userIds":[1]}]})", false },
        { "missing required member", R"({"id":"m1","channelId":"c1","authorId":"u1",)" + author + R"(,"createdAt":"t"})", false },
        { "wrong type", R"({"id":7,"channelId":"c1","authorId":"u1",)" + author + R"(,"content":"","createdAt":"t"})", false },
        { "nullable of wrong type", R"({"id":"m1","channelId":"c1","authorId":"u1",)" + author + R"(,"content":"","createdAt":"t","stickerId":5})", false },
        { "unknown state", R"({"id":"m1","channelId":"c1","authorId":"u1",)" + author + R"(,"content":"","createdAt":"t","state":"LOST"})", false },
        { "not an object", "[]", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // json::parse throws on malformed text, so the inputs are all valid JSON and a refusal can
        // come only from decode.
        auto message = decode<Message>(json::parse(c.input));
        // Must be ASSERT: after a mismatch the lines below would ask for a value or an error that
        // the result does not hold.
        ASSERT_EQ(message.ok(), c.ok);
        if (c.ok)
            EXPECT_EQ(json(message.value()).dump(), c.written);
        else
            EXPECT_TRUE(std::holds_alternative<ParseError>(message.error()));
    }
}

// Covers a space with its nested users and channels, then the smaller answers of the service, each
// with the members that matter to it.
TEST(Records, ReadSpacesAndAnswerRecords)
{
    auto spaces = decode<std::vector<Space>>(json::parse(std::string(R"([{"id":"s1","name":"Друзья","isDm":false,"members":[)")
        + authorJson + R"(],"channels":[{"id":"c1","name":"общий","type":"TEXT"},{"id":"c2","name":"голос","type":"VOICE","position":2}]}])"));
    ASSERT_TRUE(spaces.ok());
    ASSERT_EQ(spaces.value().size(), 1u);
    const Space& space = spaces.value()[0];
    EXPECT_EQ(space.members.at(0).displayName, "Иван");
    EXPECT_EQ(space.members.at(0).avatarUrl, std::nullopt);
    // The extra "position" of the input leaves the channel equal to one built from id, name and
    // type alone.
    EXPECT_EQ(space.channels.at(1), (Channel { "c2", "голос", ChannelType::Voice }));
    // A channel type outside the known ones refuses the record rather than falling back to a
    // default.
    EXPECT_FALSE(decode<Channel>(json::parse(R"({"id":"c","name":"n","type":"VIDEO"})")).ok());

    // The user here carries an unknown "email", which is ignored, and a null statusText, which
    // reads as none.
    auto auth = decode<AuthResult>(json::parse(
        R"({"accessToken":"a","refreshToken":"r","user":{"id":"u1","username":"ivan","displayName":"И","avatarUrl":"http://x/a.png","statusText":null,"email":"i@x.ru"}})"));
    ASSERT_TRUE(auth.ok());
    EXPECT_EQ(auth.value().user.avatarUrl, "http://x/a.png");
    EXPECT_EQ(auth.value().user.statusText, std::nullopt);

    auto lists = decode<FriendRequestLists>(json::parse(std::string(R"({"incoming":[{"id":"q1","user":)") + authorJson + R"(}],"outgoing":[]})"));
    ASSERT_TRUE(lists.ok());
    EXPECT_EQ(lists.value().incoming.at(0).user.id, "u1");

    // Only the status text tells a request accepted at once from one still waiting.
    EXPECT_TRUE(decode<FriendRequestOutcome>(json::parse(R"({"status":"AUTO_ACCEPTED"})")).value().autoAccepted());
    EXPECT_FALSE(decode<FriendRequestOutcome>(json::parse(R"({"status":"PENDING"})")).value().autoAccepted());
    EXPECT_EQ(decode<VoiceGrant>(json::parse(R"({"url":"wss://lk","token":"t"})")).value(), (VoiceGrant { "wss://lk", "t" }));
    // The nullptr becomes a JSON null, which is not an object and so is refused. The next line
    // refuses a null for a member that must be present.
    EXPECT_FALSE(decode<TokenPair>(nullptr).ok());
    EXPECT_FALSE(decode<InviteCode>(json::parse(R"({"code":null})")).ok());
}

// Sends each presence to text and back, so the two directions cannot drift apart unnoticed.
TEST(Records, PresenceTexts)
{
    for (auto presence : { Presence::Online, Presence::Idle, Presence::Dnd, Presence::Offline })
        EXPECT_EQ(decode<Presence>(json(presenceText(presence))).value(), presence);
    // An unknown word yields none, and the lowercase "online" below is refused too: the match is
    // case-sensitive.
    EXPECT_EQ(presenceFromText("AWAY"), std::nullopt);
    EXPECT_FALSE(decode<Presence>(json("online")).ok());
}

}
}
