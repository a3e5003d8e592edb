/*
 * Shows the banner over a store of its own and checks that the drawing follows the store's fields
 * and that clicks reach the store. Stages are mostly set directly; where a real check or install
 * runs, the test resolves the fake host's pending call by hand.
 */
#include "dom/TestPage.h"
#include "update/UpdateBanner.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using dom::MemoryDocument;

class UpdateBannerTest : public ::testing::Test {
protected:
    // The host has to be present, or `install` and `check` would return before doing anything. The
    // banner is built once, so each later change in the document comes from the store alone.
    UpdateBannerTest()
    {
        page.platform.hostBridge.isPresent = true;
        page.show([this] { return updateBanner(store); });
    }

    dom::TestPage page;
    UpdateStore store;
};

TEST_F(UpdateBannerTest, ShowsOnlyWhileOfferedDownloadingOrFailed)
{
    // Lists all six stages, so a new one needs a row here.
    const std::pair<UpdateStage, bool> cases[] = {
        { UpdateStage::Idle, false }, { UpdateStage::Checking, false }, { UpdateStage::Available, true },
        { UpdateStage::Downloading, true }, { UpdateStage::Ready, false }, { UpdateStage::Failed, true },
    };
    for (const auto& [stage, shown] : cases) {
        store.stage.set(stage);
        EXPECT_EQ(static_cast<bool>(page.document.findByClass("update-banner")), shown) << static_cast<int>(stage);
    }
}

TEST_F(UpdateBannerTest, TheThreeLooks)
{
    store.version.set("0.2.0");
    store.stage.set(UpdateStage::Available);
    EXPECT_TRUE(page.document.findByText("Доступно обновление 0.2.0"));
    EXPECT_TRUE(page.document.findByText("Приложение перезапустится после установки"));
    EXPECT_TRUE(page.document.findByText("Обновить"));
    EXPECT_TRUE(page.document.findByTitle("Позже"));

    // The same page moves on from the offer, so its buttons must really disappear and not merely
    // be missing from a fresh drawing.
    store.stage.set(UpdateStage::Downloading);
    store.progress.set(42);
    EXPECT_TRUE(page.document.findByText("Загрузка обновления"));
    EXPECT_EQ(MemoryDocument::style(page.document.getByClass("update-banner-fill"), "width"), "42%");
    EXPECT_TRUE(page.document.findByClass("is-spinning"));
    EXPECT_FALSE(page.document.findByText("Обновить"));
    EXPECT_FALSE(page.document.findByTitle("Позже"));

    store.stage.set(UpdateStage::Failed);
    EXPECT_TRUE(page.document.findByText("Не удалось обновиться"));
    EXPECT_TRUE(page.document.findByText("Попробуйте позже"));
    EXPECT_TRUE(page.document.findByClass("is-failed"));
    EXPECT_TRUE(page.document.findByText("Повторить"));
}

TEST_F(UpdateBannerTest, ActionInstallsAndLaterDismissesForGood)
{
    store.version.set("0.2.0");
    store.stage.set(UpdateStage::Available);
    // The click runs `install` up to its first wait: the stage has already changed and the check
    // is pending.
    page.document.click(page.document.getByText("Обновить"));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Downloading);
    ASSERT_EQ(page.platform.hostBridge.pending.size(), 1u);
    EXPECT_EQ(page.platform.hostBridge.pending.front()->command, "check_for_update");
    // Null means that nothing is offered any more, which takes the flow back to Idle without a
    // download.
    page.platform.hostBridge.pending.front()->reply.resolve(nlohmann::json(nullptr));
    EXPECT_EQ(store.stage.peek(), UpdateStage::Idle);

    store.stage.set(UpdateStage::Available);
    page.document.click(page.document.getByTitle("Позже"));
    EXPECT_TRUE(store.dismissed.peek());
    EXPECT_FALSE(page.document.findByClass("update-banner"));
    // A later check that finds a newer version shows no banner.
    store.check();
    // The check just made is the last in the queue; this test never takes the earlier, answered
    // call off it.
    page.platform.hostBridge.pending.back()->reply.resolve(nlohmann::json {
        { "rid", 2 }, { "currentVersion", "0.1.0" }, { "version", "0.3.0" }, { "date", nullptr }, { "body", nullptr }, { "rawJson", nullptr } });
    // The stage alone would show the banner, so only the dismissed flag keeps it away.
    EXPECT_EQ(store.stage.peek(), UpdateStage::Available);
    EXPECT_FALSE(page.document.findByClass("update-banner"));
}

}
}
