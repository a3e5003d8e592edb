/*
 * Drives the sidebar's search in an in-memory page, with keys, typing, a timer moved by hand and a
 * prepared HTTP answer. The fixture fills the served lists, loads them and draws the sidebar,
 * whose callbacks write into plain vectors; a test then checks a choice by what was recorded. The
 * last test needs no page and calls placeOfResult() directly.
 */
#include "social/Sidebar.h"
#include "social/SidebarSearch.h"
#include "social/tests/SocialFixture.h"

#include "api/ApiClient.h"
#include "search/MessageSearch.h"

namespace tovik {
namespace {

using json = nlohmann::json;
using dom::MemoryDocument;
using dom::Node;
using testing::channelJson;
using testing::spaceJson;
using testing::userJson;

// The search across everything from the sidebar: Ctrl+K or the magnifier, conversations by name
// first, messages with where they were said.
class SidebarSearchTest : public testing::SocialFixture {
protected:
    SidebarSearchTest()
    {
        served.friends = { userJson("u2", "boris", "Борис"), userJson("u3", "vera", "Вера") };
        // Борис, борщи and борьба all contain "бор", so one query tells friends, text channels and
        // voice channels apart.
        served.spaces = {
            spaceJson("dm2", "", true, { userJson("u1", "anna", "Анна"), userJson("u2", "boris", "Борис") },
                { channelJson("dm2-text", "text") }),
            spaceJson("s1", "Клуб", false, { userJson("u1", "anna", "Анна") },
                { channelJson("c0", "борщи"), channelJson("c1", "борьба", "VOICE") }),
        };
        session.setUser(User { "u1", "anna", "Анна", std::nullopt, std::nullopt, "anna@example.com" });
        loadServed();
        SidebarProps props;
        // A choice without a peer is recorded as "-", which tells a space's channel from a
        // friend's conversation.
        props.select = [this](const std::string& channelId, const std::optional<PublicUser>& peer) {
            selections.emplace_back(channelId, peer ? peer->username : "-");
        };
        props.openMessage = [this](const SearchResult& result) { opened.push_back(result.message.id); };
        page.show([this, props] { return sidebar(store, session, props); });
    }
    // The query is kept when the search closes, so it is cleared here to give the next test an
    // empty field.
    ~SidebarSearchTest() override { searchEverywhere().clear(); }

    MemoryDocument& doc() { return page.document; }
    void pressCtrl(const std::string& key, const std::string& code = {})
    {
        dom::Event event;
        event.type = "keydown";
        event.key = key;
        event.code = code;
        event.ctrlKey = true;
        doc().dispatch(doc().body(), event);
        // Copied after the dispatch, so that a test can see whether a handler called
        // preventDefault().
        last = event;
    }

    SessionStore session;
    std::vector<std::pair<std::string, std::string>> selections;
    std::vector<std::string> opened;
    dom::Event last;
};

TEST_F(SidebarSearchTest, CtrlKOrTheMagnifierOpensItWithConversationsFirstAndPlacesNamed)
{
    EXPECT_FALSE(doc().findByRole("combobox"));
    pressCtrl("л", "KeyK"); // the same key on a Russian layout
    EXPECT_TRUE(last.defaultPrevented);
    Node field = doc().getByRole("combobox", "Поиск по беседам и сообщениям");
    EXPECT_TRUE(doc().isFocused(field));
    doc().pressKey(field, "Escape");
    EXPECT_FALSE(doc().findByRole("combobox"));
    doc().click(doc().getByTitle("Поиск по сообщениям (Ctrl+K)"));
    field = doc().getByRole("combobox");

    doc().type(field, "бор");
    // Friends, then text channels of spaces: a voice channel is no conversation.
    std::vector<Node> options = doc().allByRole("option");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(MemoryDocument::textOf(options[0]), "БорисЛичные сообщения");
    EXPECT_EQ(MemoryDocument::textOf(options[1]), "#борщиКлуб");

    // Moving the timers by the search pause lets the message request go out, which respondNext()
    // below then answers.
    page.platform.timers.advance(searchPauseMs);
    json message = {
        { "id", "m1" }, { "channelId", "dm2-text" }, { "authorId", "u1" },
        { "author", { { "id", "u1" }, { "username", "anna" }, { "displayName", "Анна" }, { "avatarUrl", nullptr } } },
        { "content", "у Бориса" }, { "stickerId", nullptr }, { "createdAt", "2026-03-05T10:00:00.000Z" }, { "editedAt", nullptr },
    };
    // The match starts at 2 and is 3 long: in "у Бориса" that is "Бор", counted in characters and
    // not in UTF-8 bytes.
    json found = json::array({ {
        { "message", message }, { "channel", { { "id", "dm2-text" }, { "name", "text" }, { "type", "TEXT" } } },
        { "space", { { "id", "dm2" }, { "name", "" }, { "isDm", true } } },
        { "snippet", { { "text", "у Бориса" }, { "matches", json::array({ { { "start", 2 }, { "length", 3 } } }) } } },
    } });
    page.platform.http.respondNext(200, found.dump());
    // The two conversations stay and the message found joins them as the third option.
    ASSERT_EQ(doc().allByRole("option").size(), 3u);
    // Said by Анна herself in the conversation with Борис: the place names him.
    EXPECT_EQ(MemoryDocument::textOf(doc().getByClass("search-result-place")), "Борис");

    // Enter with no arrow key before it takes the first option, the conversation with Борис.
    doc().pressKey(field, "Enter");
    EXPECT_EQ(selections, (std::vector<std::pair<std::string, std::string>> { { "dm2-text", "boris" } }));
    EXPECT_FALSE(doc().findByRole("combobox")) << "a choice closes the search";
    pressCtrl("k");
    field = doc().getByRole("combobox");
    EXPECT_EQ(field.value(), "бор") << "the query is kept for another look";
    // Index 2 is the message, behind the two conversations. Its click goes to openMessage and not
    // to select.
    doc().click(doc().allByRole("option")[2]);
    EXPECT_EQ(opened, std::vector<std::string> { "m1" });
}

TEST(SidebarSearchPlace, NamesTheFriendOfADirectConversationOrTheChannelAndSpace)
{
    SearchResult result;
    result.channel = Channel { "c0", "общий", ChannelType::Text };
    result.space = SearchSpace { "s1", "Клуб", false };
    EXPECT_EQ(placeOfResult(result, {}, "u1"), "#общий · Клуб");
    // For a direct-message space the channel's name is left out, though the result still carries
    // "общий". The friend would come from the lists, and {} holds none, so the general words stand
    // in.
    result.space = SearchSpace { "dm9", "", true };
    EXPECT_EQ(placeOfResult(result, {}, "u1"), "Личные сообщения") << "a space the lists do not hold (yet)";
}

}
}
