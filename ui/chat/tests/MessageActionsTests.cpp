/*
 * Drives the conversation view through an in-memory document with keys and clicks, and checks what
 * it shows, where the focus lands and what goes out over the fake HTTP. Each test starts from the
 * four rows the constructor loads into channel "dm". Keys on a row go through pressOn, which
 * focuses, presses and paints; after other keys, clicks and answers a test calls doc.paint()
 * itself before it looks for what they redrew. Requests stay pending until a test answers them, so
 * what shows before the service replies can be checked as well.
 */
#include "chat/MessageActions.h"
#include "chat/tests/ViewFixture.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// The message actions as a person uses them in the conversation view: the keys of a focused
// row, the edit in place, the reply strip and the delete question.
class MessageActionsTest : public ViewFixture {
protected:
    // The order of the four matters: the last own message, m3, is a sticker without text and the
    // newest, m4, is from Борис, so finding the last own text means going past both, back to m1.
    MessageActionsTest()
    {
        json sticker = messageJson("m3", "dm", anna, "");
        sticker["stickerId"] = "privet";
        openWithBoris(json::array({ messageJson("m1", "dm", anna, "моё первое"), messageJson("m2", "dm", boris, "его"), sticker,
            messageJson("m4", "dm", boris, "его последнее") }));
    }

    // Climbs from the element holding the text to the nearest ancestor that is a row; the result
    // is empty when there is no such ancestor.
    Node row(const std::string& text) const
    {
        Node node = doc.getByText(text);
        while (node && !MemoryDocument::hasClass(node, "message-row"))
            node = MemoryDocument::parentOf(node);
        return node;
    }
    std::vector<Node> rows() const { return doc.allByClass("message-row"); }
    std::optional<std::string> tabIndex(const Node& node) const { return MemoryDocument::attribute(node, "tabindex"); }
    Node editField() const { return doc.findByRole("textbox", "Изменить сообщение"); }
    // Counts everything sent since the fixture was built, answered or not, so a later check has to
    // allow for earlier requests of the same method.
    std::size_t requests(const std::string& method) const
    {
        return std::count_if(fake.http.sent.begin(), fake.http.sent.end(), [&](const HttpRequest& r) { return r.method == method; });
    }
    // Focuses the row as the Tab key would and presses the key there.
    void pressOn(const Node& target, const std::string& key)
    {
        doc.focus(target);
        doc.pressKey(target, key);
        // Painting here lets the caller look for an opened field, strip or dialog straight away.
        doc.paint();
    }
};

TEST_F(MessageActionsTest, OneRowIsInTheTabOrderAndTheArrowKeysMoveIt)
{
    // The nodes are fetched once and used through all the key presses, so moving the tab stop has
    // to change attributes on these rows and not build new ones.
    std::vector<Node> all = rows();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(tabIndex(all[3]), "0") << "the last one, at first";
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(tabIndex(all[i]), "-1");
    EXPECT_EQ(tabIndex(doc.getByClass("message-list")), "-1") << "one tab stop for the list: the row";

    pressOn(all[3], "ArrowUp");
    EXPECT_TRUE(doc.isFocused(all[2]));
    EXPECT_EQ(tabIndex(all[2]), "0");
    EXPECT_EQ(tabIndex(all[3]), "-1");
    // Three presses from the third row: 2 to 1, 1 to 0, and the last finds no row above and leaves
    // the focus on row 0.
    doc.pressKey(all[2], "ArrowUp");
    doc.pressKey(all[1], "ArrowUp");
    doc.pressKey(all[0], "ArrowUp");
    EXPECT_TRUE(doc.isFocused(all[0])) << "the first row stays";
    doc.pressKey(all[0], "ArrowDown");
    EXPECT_TRUE(doc.isFocused(all[1]));
}

TEST_F(MessageActionsTest, EditingInPlaceSavesOnEnterCancelsOnEscapeAndKeepsTheTextWhenRefused)
{
    pressOn(row("его"), "e");
    EXPECT_FALSE(editField()) << "another's message is not edited";
    pressOn(row("моё первое"), "у");
    Node editor = editField();
    ASSERT_TRUE(editor) << "E on the Russian layout too";
    EXPECT_EQ(editor.value(), "моё первое");

    doc.pressKey(editor, "Escape");
    doc.paint();
    EXPECT_FALSE(editField());
    EXPECT_TRUE(doc.findByText("моё первое"));
    EXPECT_TRUE(doc.isFocused(field()));
    EXPECT_EQ(requests("PATCH"), 0u);

    pressOn(row("моё первое"), "e");
    editor = editField();
    // The field opens with the current text, so it is emptied first; otherwise the typed words
    // would join the old ones.
    doc.clear(editor);
    doc.type(editor, "моё исправленное");
    EXPECT_EQ(requests("PATCH"), 0u) << "letters typed there are the field's, not the row's keys";
    doc.pressKey(editor, "Enter");
    fake.http.respondNext(500, "{}");
    doc.paint();
    ASSERT_TRUE(editField()) << "a refusal keeps the field and its text";
    EXPECT_EQ(editField().value(), "моё исправленное");
    EXPECT_TRUE(doc.findByText("Не удалось сохранить"));

    doc.pressKey(editField(), "Enter");
    // The second Enter sends the kept text again. This answer carries editedAt, which brings the
    // "(изменено)" mark, while the minutes stay :05 and not the :10 of the edit.
    json stored = messageJson("m1", "dm", anna, "моё исправленное");
    stored["editedAt"] = "2026-01-01T09:10:00.000Z";
    fake.http.respondNext(200, stored.dump());
    doc.paint();
    EXPECT_FALSE(editField());
    EXPECT_TRUE(doc.findByText("моё исправленное"));
    EXPECT_EQ(MemoryDocument::textOf(doc.allByClass("message-time")[0]), "(изменено) 09:05");
    EXPECT_TRUE(doc.isFocused(field())) << "back to the composer";
}

TEST_F(MessageActionsTest, ArrowUpInAnEmptyComposerEditsTheLastOwnText)
{
    doc.focus(field());
    doc.type(field(), "черновик");
    doc.pressKey(field(), "ArrowUp");
    EXPECT_FALSE(editField()) << "not while something is typed";
    doc.clear(field());
    doc.pressKey(field(), "ArrowUp");
    doc.paint();
    ASSERT_TRUE(editField());
    EXPECT_EQ(editField().value(), "моё первое") << "past the later sticker and the friend's messages";
}

TEST_F(MessageActionsTest, TheReplyStripComesWithRAndGoesWithEscapeItsCloseButtonOrTheSend)
{
    pressOn(row("его"), "r");
    Node strip = doc.getByClass("reply-strip");
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("reply-strip-author")), "Борис");
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("reply-strip-text")), "его");
    EXPECT_TRUE(doc.isFocused(field())) << "the composer takes the focus";

    doc.pressKey(field(), "Escape");
    doc.paint();
    EXPECT_FALSE(doc.findByClass("reply-strip"));
    EXPECT_EQ(field().value(), "");

    // "к" is on the R key of the Russian layout, and the capital "R" further down covers Shift or
    // Caps Lock: all three must open the strip.
    pressOn(row("его последнее"), "к");
    doc.click(doc.getByRole("button", "Отменить ответ"));
    doc.paint();
    EXPECT_FALSE(doc.findByClass("reply-strip"));

    pressOn(row("его последнее"), "R");
    doc.type(field(), "отвечаю");
    doc.pressKey(field(), "Enter");
    doc.paint();
    EXPECT_FALSE(doc.findByClass("reply-strip"));
    EXPECT_EQ(lastSend().second["replyToId"], "m4");
    EXPECT_EQ(MemoryDocument::textOf(doc.allByClass("message-quote-author").back()), "Борис");
}

TEST_F(MessageActionsTest, DeleteAsksOnceAndOnlyForOwnMessages)
{
    pressOn(row("его"), "Delete");
    EXPECT_FALSE(doc.findByRole("alertdialog")) << "another's message";

    pressOn(row("моё первое"), "Delete");
    Node dialog = doc.getByRole("alertdialog");
    EXPECT_TRUE(doc.findByText("Удалить сообщение?"));
    doc.pressKey(dialog, "Escape");
    doc.paint();
    EXPECT_FALSE(doc.findByRole("alertdialog"));
    // The row is looked up again by its text, so this holds even if the view has rebuilt it since
    // the key press.
    EXPECT_TRUE(doc.isFocused(row("моё первое"))) << "the focus goes back to the row";
    EXPECT_EQ(requests("DELETE"), 0u);

    pressOn(row("моё первое"), "Delete");
    doc.click(doc.getByRole("button", "Удалить"));
    doc.paint();
    EXPECT_FALSE(doc.findByRole("alertdialog"));
    EXPECT_FALSE(doc.findByText("моё первое")) << "gone at once";
    // The DELETE has not been answered at this point, so the row went away without waiting for the
    // service.
    EXPECT_EQ(fake.http.sent.back().method, "DELETE");
}

TEST_F(MessageActionsTest, AQuoteBringsItsMessageIntoViewHighlightedForAMoment)
{
    Message reply = message("m5", "dm", boris, "да");
    reply.replyTo = MessageQuote { "m1", "u1", anna, "моё первое", std::nullopt };
    store.applyIncoming(reply);
    doc.paint();
    // Taken before the click, so the checks below are about this very row, m1, the first of the
    // list.
    Node original = rows().front();
    doc.click(doc.getByClass("message-quote"));
    doc.paint();
    EXPECT_TRUE(MemoryDocument::hasClass(original, "is-highlighted"));
    EXPECT_FALSE(MemoryDocument::scrolledIntoView(original).empty());
    EXPECT_EQ(tabIndex(original), "0") << "the keys go on from there";
    // Advancing by exactly jumpHighlightMs must be enough to end the highlight; the paint then
    // takes the class off the row.
    fake.timers.advance(jumpHighlightMs);
    doc.paint();
    EXPECT_FALSE(MemoryDocument::hasClass(original, "is-highlighted"));
}

}
}
