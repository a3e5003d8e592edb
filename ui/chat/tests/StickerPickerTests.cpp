/*
 * Exercises the sticker catalogue and the picker that offers it, from the drawn view down to the
 * frames sent. The catalogue's order matters throughout: cells are compared with it index by
 * index, and the arrow keys walk it in rows. The picker tests open the panel from its button,
 * leave it by a pick, Escape or a press elsewhere, and then check what was sent, what stays
 * listening and where the focus went.
 */
#include "chat/StickerCatalogue.h"
#include "chat/tests/ViewFixture.h"

namespace tovik {
namespace {

using StickerPickerTest = ViewFixture;

TEST_F(StickerPickerTest, TheCatalogueHoldsTheTwentyStickersInOrder)
{
    std::vector<std::string> ids;
    for (const Sticker& sticker : stickerCatalogue)
        ids.emplace_back(sticker.id);
    EXPECT_EQ(ids, (std::vector<std::string> { "privet", "kak-dela", "otlichno", "podumayu", "muzyka", "rabotayu", "est-ideya",
                       "wow", "spasibo", "sekundu", "okey", "ponyal", "pognali", "ura", "splyu", "vopros", "izvini", "nravitsya",
                       "zhal", "poka" }));
    EXPECT_EQ(findSticker("podumayu")->label, "Подумаю...");
    EXPECT_EQ(findSticker("sekundu")->label, "Секунду...");
    // An unknown id gives a null pointer, so a caller has to check before reading the label.
    EXPECT_EQ(findSticker("nope"), nullptr);
    EXPECT_EQ(stickerImagePath("ura"), "/stickers/ura.png");
}

TEST_F(StickerPickerTest, ThePickerListsEveryStickerAndPickingOneSendsItWithEmptyText)
{
    openWithBoris();
    doc.type(field(), "черновик");
    // Counted after the draft is typed, since that typing may itself announce typing; only what
    // the pick adds is of interest.
    std::size_t typingBefore = sentEvents("typing:start").size();
    Node button = doc.getByTitle("Стикеры");
    doc.click(button);
    EXPECT_TRUE(MemoryDocument::hasClass(button, "is-open"));
    ASSERT_TRUE(doc.findByText("Стикеры"));
    auto cells = doc.allByClass("sticker-cell");
    ASSERT_EQ(cells.size(), stickerCatalogue.size());
    // Cell i must show sticker i, with the label as both tooltip and alternative text.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::string label(stickerCatalogue[i].label);
        EXPECT_EQ(MemoryDocument::attribute(cells[i], "title"), label);
        Node picture = MemoryDocument::children(cells[i]).at(0);
        EXPECT_EQ(MemoryDocument::attribute(picture, "src"), stickerImagePath(stickerCatalogue[i].id));
        EXPECT_EQ(MemoryDocument::attribute(picture, "alt"), label);
        EXPECT_EQ(MemoryDocument::attribute(picture, "draggable"), "false");
    }

    doc.click(doc.getByTitle("Привет!"));
    EXPECT_FALSE(doc.findByClass("sticker-picker"));
    EXPECT_FALSE(MemoryDocument::hasClass(button, "is-open"));
    ASSERT_EQ(sentEvents("message:send").size(), 1u);
    json payload = sentEvents("message:send")[0];
    EXPECT_EQ(payload["content"], "");
    EXPECT_EQ(payload["stickerId"], "privet");
    // Picking a sticker sends a message of its own: the draft stays in the field, and typing is
    // neither announced nor ended.
    EXPECT_EQ(field().value(), "черновик");
    EXPECT_EQ(sentEvents("typing:start").size(), typingBefore);
    EXPECT_TRUE(sentEvents("typing:stop").empty());
    EXPECT_TRUE(doc.findByClass("sticker-image"));
}

TEST_F(StickerPickerTest, ThePickerClosesOnEscapeOrAPressOutsideAndTakesItsWatchersAlong)
{
    openWithBoris(json::array({ messageJson("m1", "dm", boris, "привет") }));
    // Taken with the view already drawn, so the count includes listeners that belong to the view
    // and the picker has to return exactly to it.
    std::size_t watchers = doc.windowListenerCount();
    Node button = doc.getByTitle("Стикеры");
    auto open = [&] {
        doc.click(button);
        ASSERT_TRUE(doc.findByClass("sticker-picker"));
    };

    open();
    EXPECT_GT(doc.windowListenerCount(), watchers);
    pressKey(field(), "Escape");
    EXPECT_FALSE(doc.findByClass("sticker-picker"));
    EXPECT_EQ(doc.windowListenerCount(), watchers);

    // A press inside the panel that misses every cell keeps it open.
    open();
    doc.click(doc.getByClass("sticker-caption"));
    doc.click(doc.getByClass("sticker-grid"));
    EXPECT_TRUE(doc.findByClass("sticker-picker"));
    // A press on the message list closes it.
    doc.click(doc.getByText("привет"));
    EXPECT_FALSE(doc.findByClass("sticker-picker"));

    // The sticker button closes it and it stays closed.
    open();
    // The button lies outside the panel, so this press could both close it as an outside press and
    // toggle it open again; the net result must be closed.
    doc.click(button);
    EXPECT_FALSE(doc.findByClass("sticker-picker"));
    EXPECT_EQ(doc.windowListenerCount(), watchers);
    EXPECT_TRUE(sentEvents("message:send").empty());

    // Escape anywhere, the composer's field included, while typing.
    open();
    doc.type(field(), "x");
    // Sent to the body rather than the field, so closing cannot depend on which element has the
    // focus.
    pressKey(doc.body(), "Escape");
    EXPECT_FALSE(doc.findByClass("sticker-picker"));
}


TEST_F(StickerPickerTest, FromTheKeyboardTheGridTakesTheFocusArrowsMoveEnterSendsAndTheFocusComesBack)
{
    openWithBoris();
    Node button = doc.getByTitle("Стикеры");
    button.focus();
    doc.pressKey(button, "Enter");
    ASSERT_TRUE(doc.findByClass("sticker-picker"));
    EXPECT_TRUE(doc.isFocused(doc.getByTitle("Привет!"))) << "the first sticker";
    // The active element is looked up again for each key, because every arrow moves the focus to
    // another cell.
    for (const char* key : { "ArrowRight", "ArrowDown", "ArrowDown", "ArrowLeft", "ArrowUp" })
        doc.pressKey(doc.activeElement(), key);
    // Four a row, in catalogue order: 0 → 1 → 5 → 9 → 8 → 4.
    EXPECT_TRUE(doc.isFocused(doc.getByTitle("Слушаю музыку")));
    doc.pressKey(doc.activeElement(), "Enter");
    ASSERT_EQ(sentEvents("message:send").size(), 1u);
    EXPECT_EQ(sentEvents("message:send")[0]["stickerId"], "muzyka");
    EXPECT_FALSE(doc.findByClass("sticker-picker"));
    EXPECT_TRUE(doc.isFocused(field())) << "back where the next message is typed";

    // Opened again by keyboard to leave without a pick: here the focus returns to where it came
    // from, not to the field.
    button.focus();
    doc.pressKey(button, "Enter");
    doc.pressKey(doc.activeElement(), "Escape");
    EXPECT_FALSE(doc.findByClass("sticker-picker"));
    EXPECT_TRUE(doc.isFocused(button)) << "Escape gives the focus back to the button";
}

}
}
