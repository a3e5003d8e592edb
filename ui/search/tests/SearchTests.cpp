/*
 * Drives message search from the JSON reader up to the box on the page, with the platform's timers
 * and HTTP replaced by fakes. A test moves time by hand to let a query go out, then answers or
 * fails the pending request and looks at the search's fields or at the document. The fixtures
 * build on each other: MessageSearchTest holds the fake platform and the search, and SearchBoxTest
 * adds a document in memory with the box in it.
 */
#include "search/MessageSearch.h"
#include "search/SearchBox.h"
#include "search/SearchResult.h"

#include "api/ApiClient.h"
#include "dom/Builder.h"
#include "dom/MemoryDocument.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <memory>

namespace tovik {
namespace {

using json = nlohmann::json;
using dom::MemoryDocument;
using dom::Node;

// One entry of the service's answer with the keys the reader asks for. `content` serves both as
// the message's text and as the snippet's, so match offsets count its characters; the ids of
// author, channel and space are the same in each entry.
json resultJson(const std::string& id, const std::string& content, json matches, const std::string& author = "Борис")
{
    return {
        { "message",
            { { "id", id }, { "channelId", "c1" }, { "authorId", "u2" },
                { "author", { { "id", "u2" }, { "username", "boris" }, { "displayName", author }, { "avatarUrl", nullptr } } },
                { "content", content }, { "stickerId", nullptr }, { "createdAt", "2026-03-05T10:00:00.000Z" }, { "editedAt", nullptr } } },
        { "channel", { { "id", "c1" }, { "name", "общий" }, { "type", "TEXT" } } },
        { "space", { { "id", "s1" }, { "name", "Клуб" }, { "isDm", false } } },
        { "snippet", { { "text", content }, { "matches", std::move(matches) } } },
    };
}

TEST(SearchAnswer, ReadsResultsAndRefusesAnythingElse)
{
    auto read = readSearchResults(json::array({ resultJson("m1", "мой адрес", json::array({ { { "start", 4 }, { "length", 5 } } })) }).dump());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].message.id, "m1");
    EXPECT_EQ((*read)[0].channel.name, "общий");
    EXPECT_EQ((*read)[0].space, (SearchSpace { "s1", "Клуб", false }));
    EXPECT_EQ((*read)[0].snippet.matches, (std::vector<SnippetMatch> { { 4, 5 } }));

    json noSnippet = resultJson("m1", "x", json::array());
    noSnippet.erase("snippet");
    json negative = resultJson("m1", "x", json::array({ { { "start", -1 }, { "length", 1 } } }));
    // Refused at different steps: an object is not a list, 1 is not a result, "not json" does not
    // parse, and the last two hold a result that lacks a key or has a count below zero. The empty
    // list after them is a good answer without results.
    for (const std::string& text : { std::string("{}"), std::string("[1]"), std::string("not json"),
             json::array({ noSnippet }).dump(), json::array({ negative }).dump() })
        EXPECT_FALSE(readSearchResults(text)) << text;
    EXPECT_EQ(readSearchResults("[]"), std::vector<SearchResult> {});
}

TEST(SearchAnswer, SnippetsAreCutByCharactersAndBadOffsetsAreLeftOut)
{
    using Pieces = std::vector<SnippetPiece>;
    struct Case {
        std::string text;
        std::vector<SnippetMatch> matches;
        Pieces pieces;
    };
    // Offsets are code points, not bytes: the emoji takes four bytes but counts as one, so "смайл"
    // starts at 2. In "абвгд" the match at 2 is dropped because the first one ended at 3, the one
    // of length 0 is dropped as empty, and the last marks "д", which leaves "г" plain between. An
    // empty text gives no pieces, not one empty piece.
    const std::vector<Case> cases {
        { "мой адрес тут", { { 4, 5 } }, { { "мой ", false }, { "адрес", true }, { " тут", false } } },
        { "😀 смайл", { { 2, 5 } }, { { "😀 ", false }, { "смайл", true } } },
        { "адрес", { { 0, 5 } }, { { "адрес", true } } },
        // Past the end, overlapping the one before, empty: shown as plain text.
        { "адрес", { { 3, 5 } }, { { "адрес", false } } },
        { "абвгд", { { 0, 3 }, { 2, 2 }, { 4, 0 }, { 4, 1 } }, { { "абв", true }, { "г", false }, { "д", true } } },
        { "", { { 0, 1 } }, {} },
    };
    for (const Case& c : cases)
        EXPECT_EQ(snippetPieces({ c.text, c.matches }), c.pieces) << c.text;
}

class MessageSearchTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the fake platform is already in place when the
    // shared API client is reset.
    MessageSearchTest() { resetApiClient(); }

    std::string pendingUrl() const { return fake.http.pending.empty() ? std::string() : fake.http.pending.front()->request.url; }

    FakePlatform fake;
    MessageSearch search;
};

TEST_F(MessageSearchTest, AsksAfterAPauseInTypingAndOnlyTheLatestAnswerCounts)
{
    // Two letters, but four bytes in UTF-8: the limit of three counts characters, since a count of
    // bytes would let this query through.
    search.setQuery("ад");
    EXPECT_EQ(search.status.peek(), SearchStatus::TooShort);
    fake.timers.advance(searchPauseMs);
    EXPECT_TRUE(fake.http.sent.empty()) << "nothing under three characters is asked";

    search.setQuery("адр");
    // When nothing is found sent below, 2 * searchPauseMs - 2 milliseconds have passed since "адр"
    // but only searchPauseMs - 1 since "адрес", so each change must start the pause anew. One more
    // millisecond completes it and sends a single request, for the later text.
    fake.timers.advance(searchPauseMs - 1);
    search.setQuery("адрес");
    EXPECT_EQ(search.status.peek(), SearchStatus::Searching);
    fake.timers.advance(searchPauseMs - 1);
    EXPECT_TRUE(fake.http.sent.empty()) << "typing on postpones the question";
    fake.timers.advance(1);
    ASSERT_EQ(fake.http.sent.size(), 1u);
    EXPECT_EQ(pendingUrl(), apiBaseUrl() + "/search/messages?q=%D0%B0%D0%B4%D1%80%D0%B5%D1%81");

    // The next query goes while the first is still unanswered; the first answer comes last and
    // is dropped.
    search.setQuery("адрес Бориса");
    fake.timers.advance(searchPauseMs);
    ASSERT_EQ(fake.http.pending.size(), 2u);
    // Keeps hold of the older request and takes it off the queue, so that respondNext answers the
    // newer one and the older can be answered after it.
    auto first = fake.http.pending.front();
    fake.http.pending.pop_front();
    fake.http.respondNext(200, json::array({ resultJson("m2", "адрес Бориса", json::array()) }).dump());
    first->respond(200, json::array({ resultJson("m1", "старый адрес", json::array()) }).dump());
    EXPECT_EQ(search.status.peek(), SearchStatus::Found);
    ASSERT_EQ(search.results.peek().size(), 1u);
    EXPECT_EQ(search.results.peek()[0].message.id, "m2");

    // Emptied: nothing shown, and an answer still on its way finds nothing to change.
    search.setQuery("лесная");
    fake.timers.advance(searchPauseMs);
    search.setQuery("  ");
    fake.http.respondNext(200, json::array({ resultJson("m3", "лесная", json::array()) }).dump());
    EXPECT_EQ(search.status.peek(), SearchStatus::Idle);
    EXPECT_TRUE(search.results.peek().empty());
}

TEST_F(MessageSearchTest, ScopedToAConversationAndTellsWhyNothingCame)
{
    search.setChannel(std::string("c 1"));
    search.setQuery("адрес");
    fake.timers.advance(searchPauseMs);
    EXPECT_EQ(pendingUrl(), apiBaseUrl() + "/search/messages?q=%D0%B0%D0%B4%D1%80%D0%B5%D1%81&channelId=c%201");

    // A transport failure gives Unreachable, while an error status and a 200 whose body is no list
    // of results both give Failed. The request is popped by hand so that the retry's is the only
    // one pending when they are counted.
    fake.http.pending.front()->failTransport();
    fake.http.pending.pop_front();
    EXPECT_EQ(search.status.peek(), SearchStatus::Unreachable);
    EXPECT_EQ(search.query.peek(), "адрес") << "the query stays for another try";
    search.retry();
    ASSERT_EQ(fake.http.pending.size(), 1u) << "a retry asks at once";
    fake.http.respondNext(500, R"({"code":"INTERNAL"})");
    EXPECT_EQ(search.status.peek(), SearchStatus::Failed);
    search.retry();
    fake.http.respondNext(200, "{\"not\":\"a list\"}");
    EXPECT_EQ(search.status.peek(), SearchStatus::Failed);

    search.clear();
    EXPECT_EQ(search.query.peek(), "");
    EXPECT_EQ(search.channelId.peek(), std::nullopt);
}

// A full answer of the service: searchPageSize matches, ids from `first` down.
json fullAnswer(int first)
{
    json page = json::array();
    // Counts down because the service answers newest first: with a page of 25, `first` 100 gives
    // m100 to m76, and m76 is then the id that the request for older matches names.
    for (int i = first; i > first - static_cast<int>(searchPageSize); --i)
        page.push_back(resultJson("m" + std::to_string(i), "адрес " + std::to_string(i), json::array()));
    return page;
}

TEST_F(MessageSearchTest, AFullAnswerOffersOlderMatchesWhichJoinTheListUnlessTheQueryChanged)
{
    search.setQuery("адрес");
    fake.timers.advance(searchPauseMs);
    fake.http.respondNext(200, json::array({ resultJson("m1", "адрес", json::array()) }).dump());
    EXPECT_FALSE(search.moreExist.peek()) << "an answer short of a page is all there is";
    search.loadMore();
    EXPECT_TRUE(fake.http.pending.empty());

    search.setQuery("адреса");
    fake.timers.advance(searchPauseMs);
    fake.http.respondNext(200, fullAnswer(100).dump());
    ASSERT_TRUE(search.moreExist.peek());
    const std::uint64_t answered = search.answers.peek();
    search.loadMore();
    search.loadMore();
    ASSERT_EQ(fake.http.pending.size(), 1u) << "one request for more at a time";
    EXPECT_EQ(pendingUrl(), apiBaseUrl() + "/search/messages?q=%D0%B0%D0%B4%D1%80%D0%B5%D1%81%D0%B0&before=m76");
    EXPECT_TRUE(search.loadingMore.peek());
    fake.http.pending.front()->failTransport();
    fake.http.pending.pop_front();
    EXPECT_FALSE(search.loadingMore.peek());
    EXPECT_TRUE(search.moreExist.peek()) << "a failure leaves the row to ask again";
    EXPECT_EQ(search.results.peek().size(), searchPageSize);

    search.loadMore();
    // The answer repeats m76, which is listed already, so only m75 is added and 25 matches become
    // 26. Two entries are fewer than a page, which ends the offer of more.
    fake.http.respondNext(200, json::array({ resultJson("m76", "повтор", json::array()), resultJson("m75", "адреса", json::array()) }).dump());
    ASSERT_EQ(search.results.peek().size(), searchPageSize + 1) << "a match listed already is not listed twice";
    EXPECT_EQ(search.results.peek().back().message.id, "m75");
    EXPECT_FALSE(search.moreExist.peek());
    EXPECT_EQ(search.answers.peek(), answered) << "older matches join the answer, they are no new one";

    // An answer for more that comes after the query changed changes nothing.
    search.setQuery("адресат");
    fake.timers.advance(searchPauseMs);
    // Lists m50 to m26, and the late answer below holds m25 to m1. No id repeats, so joining the
    // late page by mistake would show as 50 matches instead of 25.
    fake.http.respondNext(200, fullAnswer(50).dump());
    search.loadMore();
    search.setQuery("адресаты");
    fake.http.respondNext(200, fullAnswer(25).dump());
    EXPECT_EQ(search.results.peek().size(), searchPageSize) << "the last answer stands until the next one comes";
    EXPECT_FALSE(search.loadingMore.peek());
}

class SearchBoxTest : public MessageSearchTest {
protected:
    // Puts a box into the document with callbacks that record what was opened and count the
    // closings. The given conversations are listed whatever the query is; `close` only counts, so
    // the box stays in the document and a test can go on using it.
    void show(std::vector<ConversationMatch> conversations = {})
    {
        SearchBoxProps props;
        props.label = "Поиск по беседам и сообщениям";
        props.idPrefix = "box";
        props.conversations = [conversations](const std::string&) { return conversations; };
        props.placeOf = [](const SearchResult& result) { return "#" + result.channel.name; };
        props.open = [this](const SearchResult& result) { opened.push_back(result.message.id); };
        props.close = [this] { ++closed; };
        view = std::make_unique<dom::View>(doc.body(), [&] { return searchBox(search, std::move(props)); });
    }
    Node field() const { return doc.getByRole("combobox"); }
    // Types, waits out the pause and answers the request that follows. The text must bring the
    // query to at least three characters, or there would be no request to answer.
    void typeAndAnswer(const std::string& text, const json& answer)
    {
        doc.type(field(), text);
        fake.timers.advance(searchPauseMs);
        fake.http.respondNext(200, answer.dump());
    }
    // Follows the id in aria-activedescendant to the element it names, since the focus itself
    // stays in the field; empty when no option is active.
    std::string activeOptionText()
    {
        auto id = MemoryDocument::attribute(field(), "aria-activedescendant");
        return id ? MemoryDocument::textOf(doc.elementById(*id)) : std::string();
    }

    // Declared before `view`, so the view is destroyed while its document still exists; the search
    // it shows sits in the base class and outlives both.
    MemoryDocument doc;
    std::unique_ptr<dom::View> view;
    std::vector<std::string> opened;
    int closed { 0 };
};

TEST_F(SearchBoxTest, ListsConversationsThenMessagesAsAListboxTheKeysMoveThrough)
{
    std::vector<std::string> conversationsOpened;
    show({ { "f:u2", "Борис", "Личные сообщения", [&] { conversationsOpened.push_back("u2"); } } });
    EXPECT_TRUE(doc.isFocused(field())) << "the field takes the focus as the box opens";
    EXPECT_EQ(MemoryDocument::attribute(field(), "aria-controls"), "box-results");
    EXPECT_EQ(MemoryDocument::attribute(field(), "aria-expanded"), "false");

    typeAndAnswer("бор", json::array({ resultJson("m2", "Боря, привет", json::array({ { { "start", 0 }, { "length", 3 } } })),
                            resultJson("m1", "борщ готов", json::array({ { { "start", 0 }, { "length", 3 } } })) }));
    const Node list = doc.getByRole("listbox");
    EXPECT_EQ(MemoryDocument::attribute(list, "id"), "box-results");
    EXPECT_EQ(MemoryDocument::attribute(field(), "aria-expanded"), "true");
    std::vector<Node> options = doc.allByRole("option");
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(MemoryDocument::textOf(doc.getByText("Беседы")), "Беседы");
    EXPECT_EQ(MemoryDocument::textOf(doc.getByText("Сообщения")), "Сообщения");
    // The author, where, the date, and the text with its match marked.
    EXPECT_NE(MemoryDocument::textOf(options[1]).find("Борис#общий05.03.2026"), std::string::npos);
    std::vector<Node> marks;
    for (const Node& n : MemoryDocument::children(doc.allByClass("search-result-snippet")[0]))
        if (MemoryDocument::tagName(n) == "mark")
            marks.push_back(n);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(MemoryDocument::textOf(marks[0]), "Бор");

    EXPECT_NE(activeOptionText().find("Личные сообщения"), std::string::npos) << "the first option is active";
    EXPECT_EQ(MemoryDocument::attribute(options[0], "aria-selected"), "true");
    // Of options 0 to 2, two steps down reach "борщ готов" and a third wraps to 0; the step up
    // then wraps back to 2, which Enter opens as m1.
    doc.pressKey(field(), "ArrowDown");
    doc.pressKey(field(), "ArrowDown");
    EXPECT_NE(activeOptionText().find("борщ готов"), std::string::npos);
    doc.pressKey(field(), "ArrowDown");
    EXPECT_NE(activeOptionText().find("Борис"), std::string::npos) << "past the last comes the first";
    doc.pressKey(field(), "ArrowUp");
    doc.pressKey(field(), "Enter");
    EXPECT_EQ(opened, std::vector<std::string> { "m1" });
    EXPECT_EQ(closed, 1);

    // A choice by click closes as Enter does, so the count reaches 2 here and 3 with Escape.
    doc.click(options[0]);
    EXPECT_EQ(conversationsOpened, std::vector<std::string> { "u2" });
    doc.pressKey(field(), "Escape");
    EXPECT_EQ(closed, 3);
}

TEST_F(SearchBoxTest, TheRowForMoreBringsOlderMatchesAndKeepsTheActiveRowOnTheFirstOfThem)
{
    show();
    typeAndAnswer("адрес", fullAnswer(100));
    std::vector<Node> options = doc.allByRole("option");
    ASSERT_EQ(options.size(), searchPageSize + 1);
    EXPECT_EQ(MemoryDocument::textOf(options.back()), "Показать ещё");
    doc.pressKey(field(), "ArrowUp");
    EXPECT_EQ(activeOptionText(), "Показать ещё");
    doc.pressKey(field(), "Enter");
    EXPECT_EQ(closed, 0) << "asking for more keeps the box open";
    EXPECT_EQ(activeOptionText(), "Загружаем...");
    // The row for more stood after 25 matches, as option 25 counted from 0. The match m75 takes
    // over that place and the active row, so the total stays 26.
    fake.http.respondNext(200, json::array({ resultJson("m75", "адрес 75", json::array()) }).dump());
    EXPECT_EQ(doc.allByRole("option").size(), searchPageSize + 1) << "the last page: no row for more";
    EXPECT_NE(activeOptionText().find("адрес 75"), std::string::npos);
}

TEST_F(SearchBoxTest, SaysWhenNothingIsFoundAndWhenTheServiceIsOutOfReach)
{
    show();
    doc.type(field(), "ад");
    EXPECT_TRUE(doc.findByText("Введите хотя бы 3 символа"));
    // Typing adds to what the field holds: "ад" and "рес" make "адрес", and the "а" typed further
    // down makes "адреса".
    doc.type(field(), "рес");
    fake.timers.advance(searchPauseMs);
    EXPECT_TRUE(doc.findByText("Ищем..."));
    fake.http.respondNext(200, "[]");
    EXPECT_TRUE(doc.findByText("Ничего не найдено"));
    EXPECT_TRUE(doc.allByRole("option").empty());

    doc.type(field(), "а");
    fake.timers.advance(searchPauseMs);
    fake.http.pending.front()->failTransport();
    fake.http.pending.pop_front();
    EXPECT_TRUE(doc.findByText("Нет соединения — поиск не выполнен"));
    EXPECT_EQ(field().value(), "адреса") << "the query stays";
    doc.click(doc.getByText("Повторить"));
    fake.http.respondNext(200, json::array({ resultJson("m1", "адреса", json::array()) }).dump());
    EXPECT_FALSE(doc.findByText("Нет соединения — поиск не выполнен"));
    EXPECT_EQ(doc.allByRole("option").size(), 1u);
}

}
}
