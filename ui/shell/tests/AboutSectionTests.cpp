/*
 * Drives the about page through the whole settings dialog, with the test in the role of the host:
 * clicks start calls, which wait in a queue until the test answers them. One test sets the update
 * stage directly and checks how it is drawn; the other goes by clicks and host answers through a
 * check, an offer, a failed installation and a new check.
 */
#include "SettingsFixture.h"

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

// The about page of the dialog inside the desktop host, with the host's update service played by
// the test.
class AboutSectionTest : public SettingsTest {
protected:
    AboutSectionTest()
    {
        // Set before the dialog opens, so the page is built with a host present.
        page.platform.hostBridge.isPresent = true;
        openDialog();
        doc().click(doc().getByText("О программе"));
    }

    std::string status() { return MemoryDocument::textOf(doc().getByClass("about-status")); }
    // Looked up again on each call, so an assertion does not read an element from before a redraw.
    Node button() { return doc().getByClass("about-update-button"); }

    // The host answers the oldest pending call, which must be an update check.
    void answerCheck(nlohmann::json update)
    {
        auto& pending = page.platform.hostBridge.pending;
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_FALSE(pending.empty());
        auto call = pending.front();
        // Taken off the queue before it is answered, because the answer may set off the next call,
        // as it does during an installation.
        pending.pop_front();
        EXPECT_EQ(call->command, "check_for_update");
        call->reply.resolve(std::move(update));
    }
    static nlohmann::json offer(const std::string& version)
    {
        // An offer is an object in which only the version varies here; a null answer stands for no
        // update.
        return { { "rid", 7 }, { "currentVersion", "0.1.0" }, { "version", version }, { "date", nullptr }, { "body", nullptr },
            { "rawJson", nullptr } };
    }
};

TEST_F(AboutSectionTest, StatusLineAndButtonFollowTheStage)
{
    struct Case {
        UpdateStage stage;
        const char* status;
        const char* button;
        bool disabled;
    };
    // The button is disabled in the two stages where work is under way, and it offers installation
    // only in Available.
    const Case cases[] = {
        { UpdateStage::Idle, "У вас последняя версия", "Проверить обновления", false },
        { UpdateStage::Checking, "Проверяем обновления...", "Проверить обновления", true },
        { UpdateStage::Available, "Доступна версия 0.2.0", "Установить обновление", false },
        { UpdateStage::Downloading, "Загрузка обновления...", "Проверить обновления", true },
        { UpdateStage::Ready, "", "Проверить обновления", false },
        { UpdateStage::Failed, "Не удалось проверить обновления", "Проверить обновления", false },
    };
    // Set for the whole loop, though only the Available row expects to see it in the status line.
    updates.version.set("0.2.0");
    for (const Case& c : cases) {
        // Adds the row's status text to a failure message, which tells the rows apart.
        SCOPED_TRACE(c.status);
        updates.stage.set(c.stage);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(MemoryDocument::textOf(button()), c.button);
        EXPECT_EQ(MemoryDocument::isDisabled(button()), c.disabled);
    }
    EXPECT_TRUE(doc().getByText("Версия 0.1.0")) << "the program's own version, whatever is offered";
}

TEST_F(AboutSectionTest, TheButtonChecksThenInstallsWhatTheCheckFound)
{
    ASSERT_EQ(status(), "У вас последняя версия");
    doc().click(button());
    EXPECT_EQ(status(), "Проверяем обновления...");
    // A disabled button does nothing: still the one check.
    doc().click(button());
    // The count also shows that opening the page sent no check by itself.
    EXPECT_EQ(page.platform.hostBridge.calls.size(), 1u);
    answerCheck(offer("0.2.0"));
    EXPECT_EQ(status(), "Доступна версия 0.2.0");
    ASSERT_EQ(MemoryDocument::textOf(button()), "Установить обновление");

    // Installing checks afresh and downloads what that check offers.
    doc().click(button());
    // The stage is already Downloading although the host has so far been asked only for the fresh
    // check.
    EXPECT_EQ(updates.stage.peek(), UpdateStage::Downloading);
    EXPECT_EQ(status(), "Загрузка обновления...");
    EXPECT_TRUE(MemoryDocument::isDisabled(button()));
    answerCheck(offer("0.2.0"));
    auto& pending = page.platform.hostBridge.pending;
    // No click came in between: the answer to the check led straight to the download call.
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front()->command, "download_and_install_update");

    // A failed installation leaves the page ready to check again.
    auto call = pending.front();
    pending.pop_front();
    // The host's reason stays off the page, which shows its general failure line instead.
    call->reply.resolve(FakeHostBridge::Outcome::failure("signature does not verify"));
    EXPECT_EQ(status(), "Не удалось проверить обновления");
    EXPECT_EQ(MemoryDocument::textOf(button()), "Проверить обновления");
    doc().click(button());
    EXPECT_EQ(status(), "Проверяем обновления...");
    // With nothing offered, the page returns to the line it started with.
    answerCheck(nullptr);
    EXPECT_EQ(status(), "У вас последняя версия");
}

}
}
