/*
 * Checks how the preferences survive a restart: they are kept as one JSON text in the platform's
 * storage, read when a PreferencesStore is constructed and written back by its setters. A store is
 * handed no storage, so the storage tests make a FakePlatform first and seed it before building
 * the store. A second store on the same platform plays the next start of the program.
 */
#include "dom/TestPage.h"
#include "shell/PreferencesStore.h"

#include <gtest/gtest.h>

using namespace tovik;

namespace {

// What the store writes with the notification choices and the text size at their defaults.
std::string stored(const std::string& theme, const std::string& notifications = R"({"enabled":true,"showText":true,"sound":true})",
    int chatTextSize = defaultChatTextSize)
{
    // The tests compare whole texts, so the members stand in the order the store writes them:
    // chatTextSize, notifications, theme, then version.
    return R"({"state":{"chatTextSize":)" + std::to_string(chatTextSize) + R"(,"notifications":)" + notifications + R"(,"theme":")" +
        theme + R"("},"version":0})";
}

}

TEST(PreferencesStore, StartsFromWhatIsStored)
{
    struct Case {
        std::optional<std::string> stored;
        std::string theme;
    };
    // Version 1 as a number makes the stored theme be ignored, while a missing version or the text
    // "1" does not. Broken JSON, an array and a theme that is not text end at the default, dark.
    const Case cases[] = {
        { std::nullopt, "dark" },
        { R"({"state":{"theme":"light"},"version":0})", "light" },
        { R"({"state":{"theme":"light"},"version":1})", "dark" },
        { R"({"state":{"theme":"light"}})", "light" },
        { R"({"state":{"theme":"light"},"version":"1"})", "light" },
        { "not json {", "dark" },
        { R"({"state":{"theme":42},"version":0})", "dark" },
        { R"([1,2])", "dark" },
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        if (c.stored)
            platform.storage.set(PreferencesStore::storageKey, *c.stored);
        PreferencesStore store;
        EXPECT_EQ(store.theme.peek(), c.theme) << c.stored.value_or("(nothing)");
        EXPECT_FALSE(store.profileOpen.peek());
        // Reading never writes: a text of another version stays until the next change.
        EXPECT_EQ(platform.storage.get(PreferencesStore::storageKey), c.stored);
    }
}

TEST(PreferencesStore, WritesAfterEveryChangeOfAnyField)
{
    FakePlatform platform;
    platform.storage.set(PreferencesStore::storageKey, R"({"state":{"theme":"light"},"version":1})");
    PreferencesStore store;
    EXPECT_EQ(store.theme.peek(), "dark");

    // profileOpen is not part of the stored text, yet setting it writes all the same and so
    // replaces the version 1 text.
    store.setProfileOpen(true);
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], stored("dark"));
    // Emptied so that the next check can pass only through a new write: the expected text is the
    // same as before.
    platform.storage.values.clear();
    store.setProfileOpen(false);
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], stored("dark"));
    store.setTheme("light");
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], stored("light"));

    PreferencesStore next;
    EXPECT_EQ(next.theme.peek(), "light");
}

TEST(PreferencesStore, RootElementIsDarkExactlyWhileTheThemeIsDark)
{
    dom::TestPage page;
    PreferencesStore store;
    dom::Node root = page.document.documentElement();
    // applyTheme runs once, inside the shown view; the class has to follow the later setters
    // without another call.
    page.show([&] {
        applyTheme(store);
        return dom::Node {};
    });
    EXPECT_TRUE(dom::MemoryDocument::hasClass(root, "dark"));
    store.setTheme("light");
    EXPECT_FALSE(dom::MemoryDocument::hasClass(root, "dark"));
    store.setTheme("sepia");
    EXPECT_FALSE(dom::MemoryDocument::hasClass(root, "dark"));
    store.setTheme("dark");
    EXPECT_TRUE(dom::MemoryDocument::hasClass(root, "dark"));
}

TEST(PreferencesStore, KeepsTheNotificationChoicesAndSkipsMembersOfTheWrongType)
{
    FakePlatform platform;
    // Only sound has the wrong type: it falls back to its default, true, while the two valid
    // members beside it are still taken.
    platform.storage.set(PreferencesStore::storageKey,
        R"({"state":{"theme":"light","notifications":{"enabled":false,"sound":"off","showText":false}},"version":0})");
    PreferencesStore store;
    EXPECT_FALSE(store.notifications.peek());
    EXPECT_TRUE(store.notificationSound.peek());
    EXPECT_FALSE(store.notificationText.peek());

    store.setNotifications(true);
    store.setNotificationSound(false);
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], stored("light", R"({"enabled":true,"showText":false,"sound":false})"));
    PreferencesStore next;
    EXPECT_TRUE(next.notifications.peek());
    EXPECT_FALSE(next.notificationSound.peek());
    EXPECT_FALSE(next.notificationText.peek());
}

TEST(PreferencesStore, KeepsTheChatTextSizeWithinTheSizesOffered)
{
    struct Case {
        const char* stored;
        int size;
    };
    // 4 is raised to the smallest size. 99999999999 does not fit a 32-bit int and still has to
    // come out as the largest, so the limit must apply before the value is narrowed. A text or a
    // fraction is neither converted nor rounded: it gives the default.
    const Case cases[] = {
        { R"({"state":{"chatTextSize":20},"version":0})", 20 },
        { R"({"state":{"chatTextSize":4},"version":0})", minChatTextSize },
        { R"({"state":{"chatTextSize":99999999999},"version":0})", maxChatTextSize },
        { R"({"state":{"chatTextSize":"20"},"version":0})", defaultChatTextSize },
        { R"({"state":{"chatTextSize":17.5},"version":0})", defaultChatTextSize },
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.storage.set(PreferencesStore::storageKey, c.stored);
        EXPECT_EQ(PreferencesStore().chatTextSize.peek(), c.size) << c.stored;
    }

    FakePlatform platform;
    PreferencesStore store;
    // The setter applies the same upper limit as reading does.
    store.setChatTextSize(30);
    EXPECT_EQ(store.chatTextSize.peek(), maxChatTextSize);
    store.setChatTextSize(18);
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], stored("dark", R"({"enabled":true,"showText":true,"sound":true})", 18));
    EXPECT_EQ(PreferencesStore().chatTextSize.peek(), 18);
}
