/*
 * Shows small views in a test page, drives them by setting fields, and checks both the resulting
 * document and counters raised inside the callbacks. The counters matter because a binding that
 * ran too often would still leave the right text. Assertions follow directly on set() with no
 * flush between, so the tests rely on a change having reached the document by the time set() or
 * batch() returns.
 */
#include "dom/TestPage.h"

#include <gtest/gtest.h>

using namespace tovik;
using namespace tovik::dom;

TEST(Builder, BindingRerunsOnlyForTheFieldsItRead)
{
    TestPage page;
    Field<std::string> name { "Анна" };
    Field<int> unread { 0 };
    Field<bool> busy { false };
    int nameRuns = 0;
    int classRuns = 0;
    page.show([&] {
        return el("div")
            .bindClass("is-busy", [&] { ++classRuns; return busy.get(); })
            .child(el("span").cls("name").bindText([&] { ++nameRuns; return name.get(); }));
    });
    auto& doc = page.document;
    EXPECT_EQ(nameRuns, 1);
    // No binding reads `unread`, so this set must leave both counters alone; the next one takes
    // classRuns from 1 to 2.
    unread.set(3);
    busy.set(true);
    EXPECT_EQ(nameRuns, 1);
    EXPECT_EQ(classRuns, 2);
    EXPECT_TRUE(doc.hasClass(doc.parentOf(doc.getByClass("name")), "is-busy"));
    // nameRuns goes from 1 to 2, not 3: the binding waits for the end of the batch and sees only
    // the last value.
    batch([&] {
        name.set("Борис");
        name.set("Вера");
    });
    EXPECT_EQ(nameRuns, 2) << "one change, one run";
    EXPECT_EQ(doc.textOf(doc.getByClass("name")), "Вера");
}

TEST(Builder, TextIsNeverReadAsMarkup)
{
    TestPage page;
    Field<std::string> message { "<b onclick=\"x()\">жирный</b> &amp;" };
    page.show([&] { return el("p").bindText([&] { return message.get(); }); });
    auto& doc = page.document;
    Node paragraph = doc.getByText("<b onclick=\"x()\">жирный</b> &amp;");
    auto children = doc.children(paragraph);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(memoryNode(children[0]).kind(), MemoryNode::Kind::Text);
    EXPECT_TRUE(doc.allByRole("button").empty());
    // Had the string been parsed, a b element with exactly this text would be found.
    EXPECT_TRUE(doc.allByText("жирный").empty());
}

TEST(Builder, ShowRebuildsOnlyWhenTheConditionFlips)
{
    TestPage page;
    Field<std::string> mode { "login" };
    Field<int> attempts { 0 };
    int builds = 0;
    page.show([&] {
        return el("form")
            .child(el("input").attr("placeholder", "Пароль"))
            .show([&] { return mode.get() == "register"; },
                [&] {
                    ++builds;
                    return el("input").attr("placeholder", "Код приглашения").autofocus();
                })
            .child(el("button").text("Войти"));
    });
    auto& doc = page.document;
    EXPECT_FALSE(doc.findByPlaceholder("Код приглашения"));
    mode.set("register");
    Node code = doc.getByPlaceholder("Код приглашения");
    EXPECT_TRUE(doc.isFocused(code));
    // It sits where it was declared: between the password and the button.
    auto children = doc.children(doc.getByRole("form"));
    EXPECT_EQ(children[1], code);
    // The button is at index 3, not 2, because one more node stands between the shown input and
    // it.
    EXPECT_EQ(doc.tagName(children[3]), "button");
    attempts.set(1);
    // The condition goes from true to false here and stays false on the next set, so neither may
    // build again.
    mode.set("register2");
    mode.set("login");
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(doc.findByPlaceholder("Код приглашения"));
    EXPECT_FALSE(doc.isConnected(code));
}

TEST(Builder, ClosingAViewEndsItsListenersTimersAndBindings)
{
    TestPage page;
    Field<bool> open { true };
    Field<std::string> label { "a" };
    int keys = 0;
    int fired = 0;
    int labelRuns = 0;
    page.show([&] {
        return el("main").show([&] { return open.get(); },
            [&] {
                // Registered while the shown part is being built, the listener and the timer
                // belong to that part and must end with it, not with the page.
                onWindow("keydown", [&](Event& e) {
                    if (e.key == "Escape")
                        ++keys;
                });
                after(4000, [&] { ++fired; });
                return el("div").cls("notice").bindText([&] { ++labelRuns; return label.get(); });
            });
    });
    auto& doc = page.document;
    doc.pressKey(doc.body(), "Escape");
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(doc.windowListenerCount(), 1u);
    EXPECT_EQ(page.platform.timers.pendingCount(), 1u);

    open.set(false);
    EXPECT_EQ(doc.windowListenerCount(), 0u);
    EXPECT_EQ(page.platform.timers.pendingCount(), 0u);
    doc.pressKey(doc.body(), "Escape");
    // Runs past the 4000 at which the dropped timer would have fired.
    page.advance(5000);
    label.set("b");
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(labelRuns, 1);

    // Reopening runs the builder again, so a new timer counts its full 4000 from here.
    open.set(true);
    page.advance(4000);
    EXPECT_EQ(fired, 1);
    page.close();
    EXPECT_TRUE(doc.children(doc.body()).empty());
    EXPECT_EQ(doc.windowListenerCount(), 0u);
}
