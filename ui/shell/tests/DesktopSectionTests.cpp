/*
 * Checks the settings section that talks to the desktop host. Opening it sends
 * load_desktop_settings, and clicking a switch sends save_desktop_settings; answerHost() replies
 * when the test chooses, so the state in between can be looked at. Whether a host is present must
 * be set before the section opens, because without one it asks nothing.
 */
#include "SettingsFixture.h"

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;
using nlohmann::json;

// The "Настройки" section, with the host's answers played by the test.
class DesktopSectionTest : public SettingsTest {
protected:
    void openSection()
    {
        openDialog();
        doc().click(MemoryDocument::parentOf(doc().getByText("Настройки")));
    }
    Node toggle(const std::string& label) { return doc().getByRole("switch", label); }
    // A switch without the attribute gives "?", which matches neither "true" nor "false" and so
    // fails the comparison readably.
    std::string checked(const std::string& label) { return MemoryDocument::attribute(toggle(label), "aria-checked").value_or("?"); }
    FakeHostBridge& host() { return page.platform.hostBridge; }
    // Answers the oldest request still waiting, so replies go out in the order the requests were
    // made. A wrong command is reported but still answered. The call is copied out first, since
    // popping removes it from the queue.
    void answerHost(const std::string& command, FakeHostBridge::Outcome outcome)
    {
        ASSERT_FALSE(host().pending.empty()) << "nothing asked of the host";
        auto call = host().pending.front();
        host().pending.pop_front();
        EXPECT_EQ(call->command, command);
        call->reply.resolve(std::move(outcome));
    }
};

constexpr const char* closeToTray = "Сворачивать в трей при закрытии";
constexpr const char* startWithSession = "Запускать при входе в систему";

TEST_F(DesktopSectionTest, ShowsTheHostsSettingsAndSavesAChangeThroughIt)
{
    host().isPresent = true;
    openSection();
    EXPECT_FALSE(doc().findByRole("switch", closeToTray)) << "nothing until the host answered";
    answerHost("load_desktop_settings", json { { "closeToTray", true }, { "trayAvailable", true }, { "startWithSession", false } });
    EXPECT_EQ(checked(closeToTray), "true");
    EXPECT_EQ(checked(startWithSession), "false");
    EXPECT_TRUE(doc().findByText("Tovik останется в трее и продолжит получать сообщения и звонки"));

    doc().click(toggle(startWithSession));
    // The new value is shown before the host has agreed, and both switches depend on the one save
    // in flight.
    EXPECT_EQ(checked(startWithSession), "true") << "shown at once";
    EXPECT_TRUE(MemoryDocument::isDisabled(toggle(closeToTray))) << "one change at a time";
    ASSERT_EQ(host().pending.size(), 1u);
    // Only the changed setting is sent, while the host's answer carries all three.
    EXPECT_EQ(host().pending.front()->arguments, (json { { "startWithSession", true } }));
    answerHost("save_desktop_settings", json { { "closeToTray", true }, { "trayAvailable", true }, { "startWithSession", true } });
    EXPECT_EQ(checked(startWithSession), "true");
    EXPECT_FALSE(MemoryDocument::isDisabled(toggle(closeToTray)));

    // Refused: back as it was, with a line that says so.
    doc().click(toggle(closeToTray));
    // The click had turned closeToTray from true to false on screen. The failure must restore the
    // last value the host confirmed, true.
    answerHost("save_desktop_settings", FakeHostBridge::Outcome::failure("disk full"));
    EXPECT_EQ(checked(closeToTray), "true");
    EXPECT_TRUE(doc().findByText("Не удалось сохранить"));
    doc().click(toggle(closeToTray));
    // The line goes when the new save is sent, not when it succeeds: this last request is left
    // unanswered.
    EXPECT_FALSE(doc().findByText("Не удалось сохранить")) << "gone with the next try";
}

TEST_F(DesktopSectionTest, WithoutATrayClosingToItIsOffAndCannotBeSwitchedOn)
{
    host().isPresent = true;
    openSection();
    answerHost("load_desktop_settings", json { { "closeToTray", false }, { "trayAvailable", false }, { "startWithSession", true } });
    EXPECT_EQ(checked(closeToTray), "false");
    EXPECT_TRUE(MemoryDocument::isDisabled(toggle(closeToTray)));
    EXPECT_TRUE(doc().findByText("Недоступно: рабочий стол не показывает значки в трее"));
    EXPECT_TRUE(doc().findByText("Tovik запустится свёрнутым"));
    // A click on the disabled switch must not reach the host, which the empty queue shows.
    doc().click(toggle(closeToTray));
    EXPECT_TRUE(host().pending.empty());
}

TEST_F(DesktopSectionTest, AnUnreadableAnswerSaysSo)
{
    host().isPresent = true;
    openSection();
    // One value has the wrong type and the other two are missing. The answer is refused as a
    // whole, so no switch appears with a guessed state.
    answerHost("load_desktop_settings", json { { "closeToTray", "yes" } });
    EXPECT_TRUE(doc().findByText("Не удалось загрузить настройки"));
    EXPECT_FALSE(doc().findByRole("switch"));
}

TEST_F(DesktopSectionTest, TheWebBuildNamesTheDesktopProgramAndAsksNothing)
{
    openSection();
    EXPECT_TRUE(doc().getByRole("heading", "Настройки"));
    EXPECT_TRUE(doc().findByText("Эти настройки есть в приложении Tovik для компьютера."));
    EXPECT_FALSE(doc().findByRole("switch"));
    // The host is absent unless a test sets isPresent. The full record of calls is checked, not
    // just the pending ones, so a request that was already answered would show up too.
    EXPECT_TRUE(host().calls.empty());
}

}
}
