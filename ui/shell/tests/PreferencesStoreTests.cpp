/*
 * Checks how the preferences store reads its text from storage, when it writes it back, and how
 * the theme reaches the page's root element. The store reads storage while it is being
 * constructed, so tests put the text there first. A second store built on the same platform stands
 * for the next start of the program.
 */
#include "dom/TestPage.h"
#include "shell/PreferencesStore.h"

#include <gtest/gtest.h>

using namespace tovik;

TEST(PreferencesStore, StartsFromWhatIsStored)
{
    struct Case {
        std::optional<std::string> stored;
        std::string theme;
    };
    // Stored text is dropped when its version is a number other than 0. A missing version, or the
    // text "1", does not count as another version, so the light theme is kept. Broken JSON, a
    // theme that is not text and a top-level array all fall back to dark.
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

    // Whether the profile is open is not part of the stored text, yet changing it still writes.
    // This first write replaces the version 1 text with the dark theme in use.
    store.setProfileOpen(true);
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], R"({"state":{"theme":"dark"},"version":0})");
    // The next write produces the same text, so storage is emptied to prove that it happened.
    platform.storage.values.clear();
    store.setProfileOpen(false);
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], R"({"state":{"theme":"dark"},"version":0})");
    store.setTheme("light");
    EXPECT_EQ(platform.storage.values[PreferencesStore::storageKey], R"({"state":{"theme":"light"},"version":0})");

    PreferencesStore next;
    EXPECT_EQ(next.theme.peek(), "light");
}

TEST(PreferencesStore, RootElementIsDarkExactlyWhileTheThemeIsDark)
{
    dom::TestPage page;
    PreferencesStore store;
    dom::Node root = page.document.documentElement();
    page.show([&] {
        applyTheme(store);
        return dom::Node {};
    });
    EXPECT_TRUE(dom::MemoryDocument::hasClass(root, "dark"));
    store.setTheme("light");
    EXPECT_FALSE(dom::MemoryDocument::hasClass(root, "dark"));
    // Any text is accepted as a theme, but the class depends on an exact match with "dark".
    store.setTheme("sepia");
    EXPECT_FALSE(dom::MemoryDocument::hasClass(root, "dark"));
    store.setTheme("dark");
    EXPECT_TRUE(dom::MemoryDocument::hasClass(root, "dark"));
}
