/*
 * Drives F6 and Shift+F6 over a small page of marked regions and checks where the focus lands.
 * LandmarkPage builds the regions and sends the keys, and labelOfFocus turns the focused element
 * into the name of its region. Two fields add or take away the sidebar and a modal dialog while
 * the page is shown.
 */
#include "dom/TestPage.h"
#include "look/Landmarks.h"
#include "look/ModalDialog.h"

#include <gtest/gtest.h>

using namespace tovik;
using dom::el;
using dom::MemoryDocument;
using dom::Node;

namespace {

// Four regions as the signed-in window has them: the composer inside the conversation, which
// has no control of its own here and an entry (its list) given.
struct LandmarkPage {
    dom::TestPage page;
    Field<bool> dialog { false };
    Field<bool> withSidebar { true };
    Node list;

    // The view's callbacks hold `this`, so the struct has to stay in place once it is shown. The
    // sidebar is marked last yet visited second: the order of the marking calls is not the order
    // of F6.
    void show()
    {
        page.show([this] {
            cycleLandmarks();
            dom::El nav = el("nav").child(el("button").text("Друзья"));
            markLandmark(nav.node(), Landmark::Rail, "Разделы");
            dom::El conversation = el("section");
            list = el("div").attr("tabindex", "0").text("Сообщения").node();
            markLandmark(conversation.node(), Landmark::Conversation, "Переписка", list);
            dom::El composer = el("div").attr("role", "region").child(el("input").attr("type", "text").attr("placeholder", "Написать"));
            markLandmark(composer.node(), Landmark::Composer, "Новое сообщение");
            // The composer lies inside the conversation, so its input has two labelled ancestors;
            // the nearer one names it.
            conversation.child(list).child(composer);
            return el("div")
                .child(nav)
                .show([this] { return withSidebar.get(); }, [] {
                    dom::El aside = el("aside").child(el("p").text("Пока никого"));
                    markLandmark(aside.node(), Landmark::Sidebar, "Друзья и каналы");
                    return Node(aside);
                })
                .child(conversation)
                .show([this] { return dialog.get(); }, [] { return Node(modalDialog("Настройки").child(el("button").text("Закрыть"))); })
                .node();
        });
    }
    MemoryDocument& doc() { return page.document; }
    // With nothing focused the key goes to the body, as a first F6 on a fresh page does.
    void f6(bool shift = false) { doc().pressKeys(doc().activeElement() ? doc().activeElement() : doc().body(), shift ? "Shift+F6" : "F6"); }
};

// The focused element itself counts too, which matters for the sidebar when it takes the focus.
// Empty when nothing is focused or no ancestor has a label.
std::string labelOfFocus(MemoryDocument& doc)
{
    // The nearest marked region around the focused element.
    for (Node n = doc.activeElement(); n; n = MemoryDocument::parentOf(n)) {
        if (auto label = MemoryDocument::attribute(n, "aria-label"))
            return *label;
    }
    return {};
}

}

TEST(Landmarks, F6GoesRoundTheRegionsAndShiftF6Back)
{
    LandmarkPage page;
    page.show();
    EXPECT_EQ(MemoryDocument::attribute(page.doc().getByRole("navigation"), "aria-label"), "Разделы");

    // From nowhere in particular F6 starts at the rail.
    const char* forwards[] = { "Разделы", "Друзья и каналы", "Переписка", "Новое сообщение", "Разделы" };
    // Five presses for four regions: the last one shows the wrap from the composer to the rail.
    for (const char* expected : forwards) {
        page.f6();
        EXPECT_EQ(labelOfFocus(page.doc()), expected);
    }
    EXPECT_TRUE(page.doc().isFocused(page.doc().getByText("Друзья"))) << "the region's first control";
    page.f6(true);
    EXPECT_EQ(labelOfFocus(page.doc()), "Новое сообщение");
    EXPECT_TRUE(page.doc().isFocused(page.doc().getByPlaceholder("Написать")));
    page.f6(true);
    EXPECT_TRUE(page.doc().isFocused(page.list)) << "the conversation's given entry";
    page.f6(true);
    Node sidebar = page.doc().getByRole("complementary");
    EXPECT_TRUE(page.doc().isFocused(sidebar)) << "a region with nothing to press takes the focus itself";
}

// Without the sidebar the second F6 goes from the rail straight to the conversation. With the
// dialog open, F6 must leave the focus on the dialog's button.
TEST(Landmarks, PassesOverARegionNotShownAndWaitsWhileADialogIsOpen)
{
    LandmarkPage page;
    page.show();
    page.withSidebar.set(false);
    page.f6();
    page.f6();
    EXPECT_EQ(labelOfFocus(page.doc()), "Переписка");

    page.dialog.set(true);
    // modalDialog moves the focus only after the changes are done, so the task has to end before
    // the check.
    page.doc().endTask();
    Node close = page.doc().getByText("Закрыть");
    ASSERT_TRUE(page.doc().isFocused(close));
    page.f6();
    EXPECT_TRUE(page.doc().isFocused(close));
}
