/*
 * Holds the direct message list reader to the result of the general path. Each case's text is
 * decoded once and then read twice: by readMessageList, and by throughTree, which builds a JSON
 * tree and turns it into records. The table says whether the tree path must read the text, and the
 * equality check carries that expectation over to the direct reader. message() supplies a valid
 * message to which a case appends members, so a case spells out only what it changes.
 */
#include "api/ApiClient.h"
#include "api/JsonReader.h"
#include "api/MessageListReader.h"
#include "base/Utf8.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// What the general path makes of the text: the JSON tree, then the records.
std::optional<std::vector<Message>> throughTree(const std::string& text)
{
    // Refuses text that is not JSON or is nested too deeply; the shape of the data is not looked
    // at yet.
    auto value = readJson(text);
    if (!value)
        return std::nullopt;
    // Refuses well-formed JSON whose members are missing or of the wrong type. Both refusals end
    // as nullopt, so the result can be compared directly with that of readMessageList.
    auto messages = decode<std::vector<Message>>(*value);
    if (!messages.ok())
        return std::nullopt;
    return messages.value();
}

// Builds one message object with `members` added just before the closing brace. The argument must
// be empty or begin with a comma. A member the base already has is then repeated in the text, and
// the later one counts: with `,"id":7` the good "m1" is followed by 7 and the message is refused.
std::string message(const std::string& members)
{
    return R"({"id":"m1","channelId":"c1","authorId":"u1","author":{"id":"u1","username":"ivan","displayName":"Иван","avatarUrl":null,"statusText":null},"content":"привет","stickerId":null,"createdAt":"2026-01-01T10:00:00.000Z","editedAt":null)"
        + members + "}";
}

// The direct reader must agree with the tree and the records in every case: the same messages,
// or none when either of them refuses. Both read the text as the API client hands it over,
// decoded as UTF-8.
TEST(MessageListReader, ReadsExactlyWhatTheTreeAndTheRecordsRead)
{
    // The list and the message object around the value take two levels themselves. With a limit of
    // 100, for example, 98 brackets reach exactly 100 and are read, while the 99 of tooDeep make
    // 101 and are refused.
    const std::string deep = std::string(maxJsonDepth - 2, '[') + std::string(maxJsonDepth - 2, ']');
    const std::string tooDeep = std::string(maxJsonDepth - 1, '[') + std::string(maxJsonDepth - 1, ']');
    struct Case {
        const char* name;
        std::string text;
        // The outcome expected of the tree path. Without it, two readers that wrongly refused the
        // same text would still agree and the case would pass.
        bool read;
    };
    // Cases with raw bytes such as \x01 or \xC0 use ordinary string literals, because a raw
    // literal would keep the backslash and put an escape into the JSON instead of the byte. The
    // "mends" and "spoils" cases fix the rule for repeated keys: a wrong value does not refuse the
    // message by itself as long as a good one for the same key follows.
    const Case cases[] = {
        { "empty list", " [ ] ", true },
        { "two messages", "[" + message("") + "," + message(R"(,"id":"m2","stickerId":"cat","editedAt":"2026-01-01T11:00:00.000Z")") + "]", true },
        { "absent nullables", R"([{"id":"m","channelId":"c","authorId":"u","author":{"id":"u","username":"a","displayName":"A"},"content":"","createdAt":"t"}])", true },
        { "unknown members of every kind, the author's too",
            "[" + message(R"(,"extras":[{"a":[1,2.5e3,-0]},true,false,null],"x":{"y":"z"},"author":{"id":"u","username":"a","displayName":"A","flag":true})") + "]", true },
        { "a reply and reactions", "[" + message(R"(,"replyTo":{"id":"m0","authorId":"u","author":{"id":"u","username":"a","displayName":"A"},"content":"вопрос","stickerId":"cat","n":1},"reactions":[{"emoji":"👍","count":2,"userIds":["u","v"]},{"emoji":"🔥","userIds":[]}])") + "]", true },
        { "reply and reactions null", "[" + message(R"(,"replyTo":null,"reactions":null)") + "]", true },
        { "a later reply mends a wrong one", "[" + message(R"(,"replyTo":7,"replyTo":{"id":"m0","authorId":"u","author":{"id":"u","username":"a","displayName":"A"},"content":""})") + "]", true },
        { "a quote without its author", "[" + message(R"(,"replyTo":{"id":"m0","authorId":"u","content":""})") + "]", false },
        { "a quote's sticker of the wrong type", "[" + message(R"(,"replyTo":{"id":"m0","authorId":"u","author":{"id":"u","username":"a","displayName":"A"},"content":"","stickerId":1})") + "]", false },
        { "reactions not a list", "[" + message(R"(,"reactions":{"emoji":"👍"})") + "]", false },
        { "a reaction without its users", "[" + message(R"(,"reactions":[{"emoji":"👍"}])") + "]", false },
        { "a reaction's user not text", "[" + message(R"(,"reactions":[{"emoji":"👍","userIds":["u",2]}])") + "]", false },
        { "a reaction not an object", "[" + message(R"(,"reactions":["👍"])") + "]", false },
        { "escapes in keys and values", "[" + message(R"(,"\u0069d":"m\u00e9\ud83d\ude00\n","content":"\"кавычки\" \\ \/")") + "]", true },
        { "escapes right after letters outside ASCII", "[" + message(R"(,"content":"ёж\"ё\\ж\nя")") + "]", true },
        { "a raw control character right after letters outside ASCII", "[" + message(",\"content\":\"ёж\x01\"") + "]", false },
        { "program-only members", "[" + message(R"(,"clientTempId":"x","state":"SENDING")") + "]", true },
        { "state null", "[" + message(R"(,"state":null)") + "]", true },
        { "attachments", "[" + message(R"(,"attachments":[{"id":"a1","name":"море.jpg","type":"image/jpeg","size":123456,"width":1600,"height":1200},{"id":"a2","name":"план.pdf","type":"application/pdf","size":9,"width":null}])") + "]", true },
        { "attachments null or empty", "[" + message(R"(,"attachments":null)") + "," + message(R"(,"id":"m2","attachments":[])") + "]", true },
        { "an attachment without its size", "[" + message(R"(,"attachments":[{"id":"a1","name":"x","type":"t"}])") + "]", false },
        { "attachments of the wrong type", "[" + message(R"(,"attachments":{"id":"a1"})") + "]", false },
        { "a later attachments mends a wrong one", "[" + message(R"(,"attachments":7,"attachments":[])") + "]", true },
        { "waiting", "[" + message(R"(,"clientTempId":"x","state":"WAITING")") + "]", true },
        { "a later key mends a wrong one", "[" + message(R"(,"id":7,"id":"m9","author":5,"author":{"id":"u","username":"a","displayName":"A"},"state":"LOST","state":"FAILED","stickerId":1,"stickerId":null)") + "]", true },
        { "a later wrong key spoils a good one", "[" + message(R"(,"id":7)") + "]", false },
        { "a later author without its id", "[" + message(R"(,"author":{"username":"a","displayName":"A"})") + "]", false },
        { "a later null for a nullable", "[" + message(R"(,"stickerId":"cat","stickerId":null)") + "]", true },
        { "required member null", "[" + message(R"(,"content":null)") + "]", false },
        { "nullable of the wrong type", "[" + message(R"(,"editedAt":false)") + "]", false },
        { "author's nullable of the wrong type", "[" + message(R"(,"author":{"id":"u","username":"a","displayName":"A","avatarUrl":1})") + "]", false },
        { "unknown state", "[" + message(R"(,"state":"LOST")") + "]", false },
        { "state of the wrong type", "[" + message(R"(,"state":1)") + "]", false },
        { "missing member", R"([{"id":"m","channelId":"c","authorId":"u","author":{"id":"u","username":"a","displayName":"A"},"content":""}])", false },
        { "an item that is not an object", "[" + message("") + ",1]", false },
        { "not a list", message(""), false },
        { "not JSON after a good message", "[" + message("") + ",", false },
        { "something after the list", "[" + message("") + "] 1", false },
        { "broken JSON inside an unknown member", "[" + message(R"(,"x":[1,])") + "]", false },
        { "ill-formed UTF-8 in a skipped string", "[" + message(",\"x\":\"\xC0\xAF\"") + "]", true },
        { "ill-formed UTF-8 in a kept string", "[" + message(",\"content\":\"a\xE2\x82\"") + "]", true },
        { "lone surrogate in a value", "[" + message(R"(,"content":"\ud800")") + "]", false },
        { "nesting as deep as allowed inside a message", "[" + message(",\"x\":" + deep) + "]", true },
        { "nesting deeper than allowed inside a message", "[" + message(",\"x\":" + tooDeep) + "]", false },
        { "empty text", "", false },
    };
    for (const auto& c : cases) {
        // Names the case in any failure below; the checks are EXPECT, so one failing case does not
        // stop the others.
        SCOPED_TRACE(c.name);
        // Both readers get the identical decoded string. The ill-formed UTF-8 cases expect a list
        // from the text after this step, not from the raw bytes.
        const std::string text = decodeUtf8(c.text);
        auto ours = readMessageList(text);
        auto theirs = throughTree(text);
        EXPECT_EQ(theirs.has_value(), c.read);
        // Compares the optionals whole: two refusals are equal, a refusal against a list is not,
        // and two lists must match message by message.
        EXPECT_EQ(ours, theirs);
    }
}

}
}
