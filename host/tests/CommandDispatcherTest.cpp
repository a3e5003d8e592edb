/*
 * Follows calls from the page to their handlers and back: a call must carry the right key, name a
 * permitted command from a permitted origin and window, and bring readable JSON before its handler
 * can act on it and settle it through the Responder. The fixture registers the refresh-token and
 * resource commands over an in-memory store and a resource table, so tests can check the answer
 * and also what was left behind. The closing test exercises the JSON text helpers without a
 * dispatcher.
 */
#include "bridge/ArgumentText.h"
#include "bridge/CommandDispatcher.h"
#include "bridge/ResourceCommands.h"
#include "credentials/CredentialStoreMemory.h"
#include "credentials/RefreshTokenBridge.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tovik;

namespace {

struct Outcome {
    bool ok;
    // JSON text when ok is true, a plain message when it is false.
    std::string text;
};

class Dispatcher : public ::testing::Test {
protected:
    Dispatcher() : dispatcher(key)
    {
        credentials::addRefreshTokenCommands(dispatcher, store);
        bridge::addResourceCommands(dispatcher, resources);
    }

    // Dispatches and returns how the call settled; nothing when it was dropped or never settled.
    std::optional<Outcome> call(const std::string& command, const std::string& arguments, std::string callKey = "",
        std::string origin = "http://tovik.localhost", std::string window = "main")
    {
        std::optional<Outcome> outcome;
        // An empty callKey means the right key, so this helper cannot send an empty one.
        bridge::Call c{command, arguments, callKey.empty() ? key.hex() : callKey, window, origin};
        // The callback writes to a local variable, so this helper suits handlers that settle
        // before dispatch returns.
        const bridge::Responder responder([&](bool ok, std::string text) { outcome = Outcome{ok, std::move(text)}; });
        dispatcher.dispatch(c, responder);
        return outcome;
    }

    // Declaration order matters: the dispatcher is built from key, and it is destroyed before the
    // store and table its handlers work on.
    bridge::CallKey key{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    credentials::CredentialStoreMemory store;
    bridge::ResourceTable resources;
    bridge::CommandDispatcher dispatcher;
};

}

TEST_F(Dispatcher, CallWithAnotherKeyIsDroppedWithoutRunning)
{
    // The first key differs in its last byte and the second is one digit short. EXPECT_FALSE tests
    // the optional here, so it demands that no answer came at all; even a rejection would fail it.
    EXPECT_FALSE(call("save_refresh_token", R"({"token":"abc"})", "0102030405060708090a0b0c0d0e0f11"));
    EXPECT_FALSE(call("save_refresh_token", R"({"token":"abc"})", key.hex().substr(0, 31)));
    EXPECT_EQ(store.entry(u"refresh-token.com.tovik.app"), nullptr);
    // Pins the spelling that the wrong keys above imitate, lower case with two digits a byte, so
    // that they fail for their value and not their format.
    EXPECT_EQ(key.hex(), "0102030405060708090a0b0c0d0e0f10");
}

TEST_F(Dispatcher, RefreshTokenRoundTripWithTheRightKey)
{
    EXPECT_EQ(call("save_refresh_token", R"({"token":"tok"})")->text, "null");
    const auto loaded = call("load_refresh_token", "{}");
    EXPECT_TRUE(loaded->ok);
    EXPECT_EQ(loaded->text, "\"tok\"");
    // From another origin too: these three commands check only the key.
    EXPECT_EQ(call("clear_refresh_token", "", "", "https://elsewhere.example")->text, "null");
    // Without quotes this is JSON's null, meaning that no token is stored; a token spelled null
    // would come back in quotes.
    EXPECT_EQ(call("load_refresh_token", "{}")->text, "null");
}

TEST_F(Dispatcher, BadArgumentsAreRefusedNamingArgumentAndCommand)
{
    const auto missing = call("save_refresh_token", "{}");
    EXPECT_FALSE(missing->ok);
    EXPECT_NE(missing->text.find("save_refresh_token"), std::string::npos);
    EXPECT_NE(missing->text.find("missing required key token"), std::string::npos);
    EXPECT_EQ(store.entry(u"refresh-token.com.tovik.app"), nullptr);

    const auto wrongType = call("save_refresh_token", R"({"token":42})");
    EXPECT_FALSE(wrongType->ok);
    EXPECT_NE(wrongType->text.find("token"), std::string::npos);
    EXPECT_NE(wrongType->text.find("string"), std::string::npos);

    EXPECT_FALSE(call("save_refresh_token", "[1]")->ok);
    EXPECT_FALSE(call("save_refresh_token", "{not json")->ok);
    EXPECT_FALSE(call("save_refresh_token", R"({"token":"\ud800"})")->ok);
}

TEST_F(Dispatcher, RefusedAndUnknownOperations)
{
    const auto exit = call("exit_app", R"({"code":0})");
    EXPECT_FALSE(exit->ok);
    EXPECT_NE(exit->text.find("exit_app not allowed"), std::string::npos);
    EXPECT_NE(call("window_close", "{}")->text.find("not allowed"), std::string::npos);
    // The command is one this window may use from the app's origin, so here the origin alone and
    // next the window label alone cause the refusal. Whether handle 1 exists does not matter.
    EXPECT_NE(call("close_resource", R"({"rid":1})", "", "https://evil.example")->text.find("not allowed"), std::string::npos);
    EXPECT_NE(call("close_resource", R"({"rid":1})", "", "http://tovik.localhost", "other")->text.find("not allowed"), std::string::npos);
    EXPECT_NE(call("format_disk", "{}")->text.find("format_disk not found"), std::string::npos);
    // Permitted, but this build has no handler for it.
    EXPECT_NE(call("check_for_update", "{}")->text.find("not found"), std::string::npos);
}

TEST_F(Dispatcher, ResourcesCloseOnceAndNeverReuseHandles)
{
    const auto first = resources.add(std::make_shared<int>(7));
    EXPECT_EQ(*resources.get<int>(first), 7);
    // Asking for a type other than the stored one gives null, not a reinterpreted pointer.
    EXPECT_EQ(resources.get<std::string>(first), nullptr);
    // The raw literal stops before the number; for handle 1 the pieces join to {"rid":1}.
    EXPECT_EQ(call("close_resource", R"({"rid":)" + std::to_string(first) + "}")->text, "null");
    EXPECT_EQ(resources.get<int>(first), nullptr);
    EXPECT_FALSE(call("close_resource", R"({"rid":)" + std::to_string(first) + "}")->ok);
    EXPECT_FALSE(call("close_resource", R"({"rid":"1"})")->ok);
    EXPECT_FALSE(call("close_resource", "{}")->ok);
    // A fresh number keeps a page that still holds the closed handle from reaching the new object.
    EXPECT_NE(resources.add(std::make_shared<int>(8)), first);
}

TEST_F(Dispatcher, HandlerThatThrowsStillSettlesOnce)
{
    // Counted, because a second settlement would simply overwrite a stored outcome and go
    // unnoticed.
    int settled = 0;
    // Borrows a permitted command name, so that the call gets as far as the handler.
    dispatcher.add("window_title", [](const nlohmann::json&, const bridge::Responder&) { throw std::runtime_error("boom"); });
    bridge::Call c{"window_title", "{}", key.hex(), "main", "http://tovik.localhost"};
    dispatcher.dispatch(c, bridge::Responder([&](bool ok, std::string text) {
        ++settled;
        EXPECT_FALSE(ok);
        EXPECT_NE(text.find("boom"), std::string::npos);
    }));
    EXPECT_EQ(settled, 1);
}

TEST_F(Dispatcher, ArgumentTextIsWipedAfterTheCall)
{
    // Built by hand because dispatch wipes the text in the Call itself, which the call helper does
    // not expose.
    bridge::Call c{"save_refresh_token", R"({"token":"secret-value"})", key.hex(), "main", "http://tovik.localhost"};
    dispatcher.dispatch(c, bridge::Responder([](bool, std::string) {}));
    EXPECT_EQ(c.argumentsJson.find("secret"), std::string::npos);
}

TEST_F(Dispatcher, DeepOrLargeArgumentsAreRefusedBeforeTheyAreRead)
{
    // 40,000 levels in 80 KB once took the program down through the refresh-token command.
    const std::string deep = R"({"a":)" + std::string(40000, '[') + std::string(40000, ']') + "}";
    EXPECT_FALSE(call("save_refresh_token", deep)->ok);
    // The text above has 80,006 characters, more than the 70,022 refused for size below. This one
    // has 10,018, so it passes the size limit and its 5,000 levels are what gets it refused.
    const std::string deepButSmall = R"({"token":"t","a":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
    const auto refused = call("save_refresh_token", deepButSmall);
    EXPECT_FALSE(refused->ok);
    EXPECT_NE(refused->text.find("nested too deeply"), std::string::npos);
    const std::string large = R"({"token":"t","pad":")" + std::string(70000, 'x') + "\"}";
    EXPECT_NE(call("save_refresh_token", large)->text.find("larger than"), std::string::npos);
    EXPECT_EQ(store.entry(u"refresh-token.com.tovik.app"), nullptr);
    // Nesting that a real caller could use still works.
    const std::string nested = R"({"token":"t","extra":[[[{"a":[1,2.5,-3,true,null]}]]]})";
    // The extra argument is read but does not disturb a command that has no use for it.
    EXPECT_EQ(call("save_refresh_token", nested)->text, "null");
}

TEST_F(Dispatcher, TokensAreStoredExactlyOrRefused)
{
    // The page's text as it arrives (UTF-16): a lone surrogate sent raw must not become "A?B".
    const std::u16string raw = u"{\"token\":\"A\xD800" u"B\"}";
    // raw is split into two literals because B is a hex digit and would otherwise be taken into
    // the \xD800 escape. The conversion must leave the lone surrogate detectable, so that the
    // reader can refuse it instead of storing a substitute.
    const auto lone = call("save_refresh_token", bridge::callTextFromUtf16(raw.data(), raw.size()));
    EXPECT_FALSE(lone->ok);
    EXPECT_NE(lone->text.find("not UTF-8"), std::string::npos);
    EXPECT_EQ(store.entry(u"refresh-token.com.tovik.app"), nullptr);

    const std::u16string paired = u"{\"token\":\"A\xD83D\xDE00\u0416\\u00e9\\ud83d\\ude00\"}";
    // The smiling face occurs twice, once as a raw surrogate pair and once as JSON escapes; both
    // must come back as the same single character U+1F600.
    EXPECT_EQ(call("save_refresh_token", bridge::callTextFromUtf16(paired.data(), paired.size()))->text, "null");
    EXPECT_EQ(call("load_refresh_token", "{}")->text, "\"A\U0001F600\u0416\u00e9\U0001F600\"");

    // In order: a lone low surrogate, a high one followed by an ordinary character, an overlong
    // encoding of a slash, a surrogate encoded as UTF-8, a raw line break in a string, text after
    // the object, a trailing comma, a leading zero, a number beyond the range of a double and a
    // missing colon.
    for (const char* text : {R"({"token":"\udc00"})", R"({"token":"\ud800\u0041"})", "{\"token\":\"\xC0\xAF\"}",
             "{\"token\":\"\xED\xA0\x80\"}", "{\"token\":\"a\nb\"}", R"({"token":"t"} x)", R"({"token":"t",})",
             R"({"token":01})", R"({"token":1e999})", R"({"token" "t"})"})
        EXPECT_FALSE(call("save_refresh_token", text)->ok) << text;
    // A repeated name: the last one wins, as with the library's reader.
    EXPECT_EQ(call("save_refresh_token", R"({"token":"first","token":"second"})")->text, "null");
    EXPECT_EQ(call("load_refresh_token", "{}")->text, "\"second\"");
}

TEST(ArgumentText, AnswersAreValidJsonOfTheExactText)
{
    // The last text is built with its length, as a plain literal would end at the nul byte.
    for (const std::string text : {std::string("plain"), std::string("q\"b\\s/\n\t\x01\x1f"), std::string("\xD0\x96\xF0\x9F\x98\x80"),
             std::string("nul\0byte", 8)}) {
        const auto literal = bridge::jsonStringLiteral(text);
        // Read back by the library's parser first and then by readArguments, so an error shared by
        // the project's own writer and reader would still show.
        EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), text) << literal;
        const auto read = bridge::readArguments("{\"t\":" + literal + "}");
        EXPECT_EQ(std::get<nlohmann::json>(read)["t"], text);
    }
    // The extremes of 64-bit integers must stay integers: passing through a double would turn
    // 18446744073709551615 into 18446744073709551616.
    EXPECT_EQ(std::get<nlohmann::json>(bridge::readArguments(R"({"n":18446744073709551615,"m":-9223372036854775808,"d":1e2})")),
        nlohmann::json::parse(R"({"n":18446744073709551615,"m":-9223372036854775808,"d":100.0})"));
}
