/*
 * Checks that a keyed list matches rows to items by key when its whole vector is replaced. The
 * tests hold on to row nodes from before a change and compare them with those found after it,
 * since equal text alone would not tell a kept row from a rebuilt one. The count of row builds
 * gives the same answer from the other side: it may grow only for keys the list is not showing at
 * that moment.
 */
#include "dom/TestPage.h"

#include <gtest/gtest.h>

#include <map>

using namespace tovik;
using namespace tovik::dom;

namespace {

struct Entry {
    // The row's key; the tests keep it unique within a list.
    std::string id;
    std::string text;
    bool operator==(const Entry&) const = default;
};

struct ListPage : TestPage {
    Field<std::vector<Entry>> entries;
    int built = 0;

    ListPage(std::vector<Entry> start) : entries(std::move(start))
    {
        // The callbacks capture `this` and read `entries`, which is initialised before this body
        // runs. The fixed head item gives the list a sibling that its rows must stay behind.
        show([this] {
            return el("ul").child(el("li").cls("head").text("—")).keyedList(
                [this] { return entries.get(); }, [](const Entry& e) { return e.id; },
                [this](const Field<Entry>& entry) {
                    ++built;
                    // The id is peeked once because a row's key stays the same for its life, while
                    // the text is bound so that a changed item updates the existing row. The
                    // binding holds `entry` by reference, so that field has to live as long as the
                    // row's binding.
                    Node row = el("li").cls("row").attr("data-id", entry.peek().id)
                                   .bindText([&entry] { return entry.get().text; });
                    // Does nothing when clicked; it gives the row a listener whose removal the
                    // tests can count.
                    on(row, "click", [](Event&) { });
                    return row;
                });
        });
    }

    std::vector<Node> rows() const { return document.allByClass("row"); }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Node& row : rows())
            out.push_back(MemoryDocument::textOf(row));
        return out;
    }
};

}

TEST(KeyedList, KeepsRowsWhoseKeyStaysAndMovesThemIntoPlace)
{
    ListPage page({ { "1", "один" }, { "2", "два" }, { "3", "три" }, { "4", "четыре" } });
    auto before = page.rows();
    ASSERT_EQ(before.size(), 4u);

    // Remove 2, move 4 to the front, change 3's text, add 5.
    page.entries.set({ { "4", "четыре" }, { "1", "один" }, { "3", "три!" }, { "5", "пять" } });
    // Old positions 0 to 3 held keys 1 to 4, so key 4 now leads as before[3], and before[1] is the
    // removed key 2.
    auto after = page.rows();
    EXPECT_EQ(page.texts(), (std::vector<std::string> { "четыре", "один", "три!", "пять" }));
    EXPECT_EQ(after[0], before[3]);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[2], before[2]) << "a changed item keeps its row";
    // Four rows at the start plus one for key 5; moving rows and changing a text build nothing.
    EXPECT_EQ(page.built, 5);
    EXPECT_FALSE(MemoryDocument::isConnected(before[1]));
    EXPECT_EQ(memoryNode(before[1]).listenerCount(), 0u) << "a removed row's listeners go with it";
    auto ulChildren = MemoryDocument::children(page.document.getByRole("list"));
    EXPECT_TRUE(MemoryDocument::hasClass(ulChildren.front(), "head")) << "rows stay after what precedes the list";

    // Reverse, then empty, then refill.
    page.entries.set({ { "5", "пять" }, { "3", "три!" }, { "1", "один" }, { "4", "четыре" } });
    EXPECT_EQ(page.texts(), (std::vector<std::string> { "пять", "три!", "один", "четыре" }));
    EXPECT_EQ(page.built, 5);
    page.entries.set({});
    EXPECT_TRUE(page.rows().empty());
    page.entries.set({ { "1", "снова" } });
    EXPECT_EQ(page.texts(), (std::vector<std::string> { "снова" }));
    // Key 1 was shown earlier, but its row went when the list was emptied, so it is built anew.
    EXPECT_EQ(page.built, 6);
}

TEST(KeyedList, ClosingTheViewEndsEveryRow)
{
    ListPage page({ { "1", "один" }, { "2", "два" } });
    auto rows = page.rows();
    page.close();
    for (const Node& row : rows)
        EXPECT_EQ(memoryNode(row).listenerCount(), 0u);
    // The field outlives the closed view; a binding still alive would write the new text into the
    // old row for key 1.
    page.entries.set({ { "1", "другой" } });
    EXPECT_EQ(MemoryDocument::textOf(rows[0]), "один") << "no binding of a closed view runs";
}

TEST(KeyedList, AnyNewOrderComesOutExactlyWithKeptRowsReused)
{
    // Each case goes from "a b c d e f" to the listed keys (new ones: x, y).
    const std::vector<std::vector<std::string>> orders {
        { "x", "y", "a", "b", "c", "d", "e", "f" }, // older rows drawn above
        { "a", "b", "c", "d", "e", "f", "x" }, // one appended
        { "f", "a", "b", "c", "d", "e" }, // the last moved to the front
        { "b", "c", "d", "e", "f", "a" }, // the first moved to the end
        { "f", "e", "d", "c", "b", "a" }, // reversed
        { "b", "a", "d", "x", "c", "f" }, // swaps, a removal and an insertion
        { "e", "c", "a" },
    };
    for (const auto& order : orders) {
        std::vector<Entry> start;
        // The id doubles as the text, so texts() yields the key order and `before` can be looked
        // up by text.
        for (const char* id : { "a", "b", "c", "d", "e", "f" })
            start.push_back({ id, id });
        ListPage page(start);
        std::map<std::string, Node> before;
        for (const Node& row : page.rows())
            before[MemoryDocument::textOf(row)] = row;
        std::vector<Entry> next;
        for (const std::string& id : order)
            next.push_back({ id, id });
        page.entries.set(next);
        EXPECT_EQ(page.texts(), order);
        for (const Node& row : page.rows()) {
            auto kept = before.find(MemoryDocument::textOf(row));
            // New keys are not in `before` and are skipped. For "b a d x c f" that leaves five
            // rows to compare, with x new and e gone.
            if (kept != before.end()) {
                EXPECT_EQ(row, kept->second) << kept->first << " keeps its row";
            }
        }
    }
}
