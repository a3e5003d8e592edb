/*
 * Checks the modal dialog's roles, its hold on Tab and the return of the focus, with key presses
 * on an in-memory page. DialogPage draws an opener and a dialog that comes and goes with a field.
 * Opening needs endTask() before the focus can be checked, as the dialog defers that move; closing
 * does not, as the focus goes back during cleanup.
 */
#include "dom/TestPage.h"
#include "look/ModalDialog.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tovik;
using dom::el;
using dom::MemoryDocument;
using dom::Node;

namespace {

// A page with an opener button and, while `open` holds, a dialog of three controls (or of
// none) drawn after it.
struct DialogPage {
    // Set `alert`, `withField` and `empty` before opening: they are read while the dialog is being
    // built, and shape only the next one.
    dom::TestPage page;
    Field<bool> open { false };
    Field<bool> alert { false };
    bool withField { false };
    bool empty { false };

    void show()
    {
        page.show([this] {
            return el("div")
                .child(el("button").text("Открыть"))
                .show([this] { return open.get(); }, [this] {
                    dom::El panel = modalDialog("Диалог", alert.peek() ? DialogKind::Alert : DialogKind::Dialog);
                    if (empty)
                        return Node(panel.child(el("p").text("Только текст")));
                    panel.child(el("button").text("Первая"));
                    if (withField)
                        panel.child(el("input").attr("type", "text").attr("placeholder", "Поле").autofocus());
                    // Stands between the two usable buttons, so that a Tab order which counted
                    // disabled controls would show.
                    panel.child(el("button").text("Вторая").disabled());
                    panel.child(el("button").text("Последняя"));
                    return Node(panel);
                })
                .node();
        });
    }
    MemoryDocument& doc() { return page.document; }
    Node opener() { return doc().getByText("Открыть"); }
    bool focused(const std::string& text) { return doc().isFocused(doc().getByText(text)); }
    void tab(bool shift = false) { doc().pressKeys(doc().activeElement() ? doc().activeElement() : doc().body(), shift ? "Shift+Tab" : "Tab"); }
    // The opener takes the focus before the dialog is built, because modalDialog notes the focused
    // element at that moment as the place to return to.
    void openFromOpener()
    {
        show();
        opener().focus();
        open.set(true);
        doc().endTask();
    }
};

}

TEST(ModalDialog, NamesItselfAsAModalDialogOrAnAlert)
{
    DialogPage page;
    page.show();
    page.open.set(true);
    Node panel = page.doc().getByRole("dialog", "Диалог");
    EXPECT_EQ(MemoryDocument::attribute(panel, "aria-modal"), "true");
    EXPECT_TRUE(modalDialogOpen());
    page.open.set(false);
    // The list of open dialogs is shared by the whole process, so a closed dialog has to take its
    // own entry off it.
    EXPECT_FALSE(modalDialogOpen());
    // Changed while the dialog is closed; the next opening builds it with the other role.
    page.alert.set(true);
    page.open.set(true);
    EXPECT_TRUE(page.doc().getByRole("alertdialog", "Диалог"));
    EXPECT_FALSE(page.doc().findByRole("dialog"));
}

TEST(ModalDialog, TakesTheFocusInAndGivesItBackWhereItWas)
{
    struct Case {
        const char* what;
        bool alert;
        bool withField;
        bool empty;
        const char* focusedText; // empty: the panel itself
        const char* focusedPlaceholder;
    };
    // The autofocus field wins although a button stands before it: the focus is already inside
    // when the dialog would choose a control. An alert skips its buttons on purpose, and a dialog
    // without controls has only its panel to focus.
    const Case cases[] = {
        { "first control", false, false, false, "Первая", "" },
        { "field marked autofocus", false, true, false, "", "Поле" },
        { "alert: the panel", true, false, false, "", "" },
        { "nothing to press: the panel", false, false, true, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogPage page;
        page.withField = c.withField;
        page.empty = c.empty;
        page.alert.set(c.alert);
        page.openFromOpener();
        Node panel = page.doc().getByRole(c.alert ? "alertdialog" : "dialog", "Диалог");
        if (*c.focusedText)
            EXPECT_TRUE(page.focused(c.focusedText));
        else if (*c.focusedPlaceholder)
            EXPECT_TRUE(page.doc().isFocused(page.doc().getByPlaceholder(c.focusedPlaceholder)));
        else
            EXPECT_TRUE(page.doc().isFocused(panel));
        page.open.set(false);
        EXPECT_TRUE(page.doc().isFocused(page.opener()));
    }
}

// The usable controls are the first and the last button. The dialog lets the first Tab pass, as
// the focus is not on the last control, and the page's own Tab order moves it; on the second it
// steps in and sends the focus to the front.
TEST(ModalDialog, KeepsTabAndShiftTabGoingRoundItsControls)
{
    DialogPage page;
    page.openFromOpener();
    ASSERT_TRUE(page.focused("Первая"));
    page.tab();
    EXPECT_TRUE(page.focused("Последняя")) << "the disabled control is passed over";
    page.tab();
    EXPECT_TRUE(page.focused("Первая")) << "from the last round to the first";
    page.tab(true);
    EXPECT_TRUE(page.focused("Последняя")) << "from the first back round to the last";
    // A press on the dialog's plain text drops the focus to the page; Tab brings it back in.
    page.doc().activeElement().blur();
    // No element has the focus now, so the key goes to the body, and the dialog hears it through
    // its window listener.
    page.tab();
    EXPECT_TRUE(page.focused("Первая"));
}

TEST(ModalDialog, LeavesTheFocusWhereThePersonPutItAndTheNewestDialogHoldsIt)
{
    DialogPage page;
    page.openFromOpener();
    // Clicked away: closing does not pull the focus back to the opener.
    Node elsewhere = el("input").attr("type", "text").node();
    page.doc().body().append(elsewhere);
    elsewhere.focus();
    // On closing the focus is neither in the panel nor dropped to the page, so the dialog leaves
    // it alone.
    page.open.set(false);
    EXPECT_TRUE(page.doc().isFocused(elsewhere));
    elsewhere.remove();

    // A second dialog over the first takes the keys; the first has them again once it goes.
    page.opener().focus();
    page.open.set(true);
    page.doc().endTask();
    // A view of its own, held by pointer so that the test chooses when it ends. It is built while
    // "Первая" has the focus, which becomes its place to return to.
    auto second = std::make_unique<dom::View>(page.doc().body(), [] {
        return Node(modalDialog("Звонок", DialogKind::Dialog).child(el("button").text("Принять")));
    });
    page.doc().endTask();
    EXPECT_TRUE(page.focused("Принять"));
    // Both dialogs listen on the window, but only the newest acts. Its single button is first and
    // last at once, so Tab lands on it again.
    page.tab();
    EXPECT_TRUE(page.focused("Принять")) << "Tab stays in the newest dialog";
    second.reset();
    EXPECT_TRUE(page.focused("Первая")) << "back where it was in the first";
    // The first dialog is the newest again and handles the keys as before.
    page.tab();
    EXPECT_TRUE(page.focused("Последняя"));
}
