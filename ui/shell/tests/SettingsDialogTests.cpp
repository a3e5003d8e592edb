/*
 * Drives the settings dialog through an in-memory document: tests click, type and press keys on
 * nodes found by text, role or class, then check the redrawn tree, the preferences and the JSON
 * kept in storage under "tovik-ui". One fixture draws the dialog without a shell around it, the
 * other starts a whole RootShell and signs people in and out with hand-given server answers. An
 * answer arrives when the test gives it, so the state between a request and its answer can be
 * checked too. Both fixtures share the session, preferences and document of their base, and nodes
 * must be drawn before a test looks them up.
 */
#include "SettingsFixture.h"

#include "shell/RootShell.h"
#include "shell/Shortcuts.h"
#include "shell/settings/SettingsSections.h"

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;

// Tests that close the dialog draw it with drawWhileOpen(), because there the dialog's presence in
// the tree depends on profileOpen.
class SettingsDialogTest : public SettingsTest {
protected:
    // The dialog as the main layout draws it: while profileOpen is true.
    void drawWhileOpen()
    {
        page.show([this] {
            // The flag is read inside the condition closure, so later changes to it add or remove
            // the dialog without another page.show().
            return Node(dom::el("div").show([this] { return preferences->profileOpen.get(); },
                [this] { return settingsDialog(*session, *preferences, updates); }));
        });
    }

    // Theme cards carry "is-selected" as well, so the match is narrowed to navigation items. With
    // no match it returns "(none)", which makes a failed comparison readable.
    std::string selectedSection()
    {
        std::vector<Node> selected = doc().allByClass("is-selected");
        for (const Node& node : selected) {
            if (MemoryDocument::hasClass(node, "settings-nav-item"))
                return MemoryDocument::textOf(node);
        }
        return "(none)";
    }
    // The label text sits in a child of the item; its parent is the node that carries the
    // selection class and takes the focus.
    Node navItem(const std::string& label) { return MemoryDocument::parentOf(doc().getByText(label)); }
    // The find lookups give a node that tests false when nothing matches, so they serve wherever
    // absence is a valid outcome.
    bool dialogShown() { return static_cast<bool>(doc().findByRole("dialog", "Настройки")); }
};

TEST_F(SettingsDialogTest, ListsTheEightSectionsAndShowsPlaceholdersForTheTwoWithoutContent)
{
    openDialog();
    std::vector<Node> items = doc().allByClass("settings-nav-item");
    // Stops the test on a mismatch, since the loop uses the same index for both lists and could
    // run past the end of settingsSections.
    ASSERT_EQ(items.size(), settingsSections.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The whole text has to equal the label, so the icon may add no text of its own.
        EXPECT_EQ(MemoryDocument::textOf(items[i]), settingsSections[i].label);
        EXPECT_EQ(MemoryDocument::tagName(MemoryDocument::children(items[i]).at(0)), "svg") << "each has its icon";
    }
    EXPECT_TRUE(doc().getByText("Профиль")) << "the list's heading";
    EXPECT_EQ(selectedSection(), "Мой профиль");
    EXPECT_TRUE(doc().findByClass("profile-section"));

    for (const char* label : { "Конфиденциальность", "Язык" }) {
        SCOPED_TRACE(label);
        doc().click(navItem(label));
        EXPECT_EQ(selectedSection(), label);
        Node placeholder = doc().getByClass("section-placeholder");
        EXPECT_TRUE(doc().getByRole("heading", label));
        EXPECT_NE(MemoryDocument::textOf(placeholder).find("Раздел появится на следующих этапах разработки."), std::string::npos);
        // Choosing a section replaces the content of the one before; it is not added below it.
        EXPECT_FALSE(doc().findByClass("profile-section"));
    }
    // Comes straight after a placeholder section, so the last check below also shows that the
    // placeholder was taken away.
    doc().click(navItem("О программе"));
    EXPECT_TRUE(doc().getByText("Tovik"));
    EXPECT_TRUE(doc().getByText("Версия 0.1.0"));
    EXPECT_EQ(MemoryDocument::attribute(doc().getByClass("about-logo"), "src"), "/logo.png");
    EXPECT_FALSE(doc().findByClass("section-placeholder"));
}

TEST_F(SettingsDialogTest, ClosesOnTheDimmingLayerOrTheCrossAndReopensOnTheProfile)
{
    preferences->setProfileOpen(true);
    drawWhileOpen();
    ASSERT_TRUE(dialogShown());

    // Presses inside the panel, and keys other than Escape, leave it open.
    doc().click(doc().getByClass("settings-panel"));
    doc().click(doc().getByText("Учётная запись"));
    doc().pressKey(doc().getByClass("settings-panel"), "Tab");
    EXPECT_TRUE(dialogShown());
    // A press that starts inside the panel and ends outside is no press on the layer.
    dom::Event down;
    // The mousedown is sent by hand and the click on the layer stands for the release outside. The
    // same click closes the dialog a few lines on, so a press that was ignored must not block
    // later ones.
    down.type = "mousedown";
    doc().dispatch(doc().getByText("Учётная запись"), down);
    doc().click(doc().getByClass("settings-layer"));
    EXPECT_TRUE(dialogShown());

    // Leaves the profile section first; otherwise reopening on the profile would prove nothing.
    doc().click(navItem("Внешний вид"));
    doc().click(doc().getByClass("settings-layer"));
    EXPECT_FALSE(dialogShown());
    // Closing has to go through the preference itself, or setting it to true again would be no
    // change and the dialog could not reopen.
    EXPECT_FALSE(preferences->profileOpen.peek());

    preferences->setProfileOpen(true);
    EXPECT_EQ(selectedSection(), "Мой профиль") << "whatever section was open before";
    doc().click(navItem("О программе"));
    Node cross = doc().getByTitle("Закрыть");
    EXPECT_EQ(MemoryDocument::parentOf(cross), doc().getByClass("settings-panel")) << "not in the content that scrolls";
    doc().click(cross);
    EXPECT_FALSE(dialogShown());
    preferences->setProfileOpen(true);
    EXPECT_EQ(selectedSection(), "Мой профиль");
    EXPECT_TRUE(doc().isFocused(navItem("Мой профиль"))) << "the keyboard starts in the dialog";
    doc().pressKey(navItem("Мой профиль"), "Escape");
    EXPECT_FALSE(dialogShown());
}

TEST_F(SettingsDialogTest, ThemeCardsSwitchThePaletteAtOnceAndKeepTheChoice)
{
    page.show([this] {
        // Runs with the drawing, as the checks below expect the "dark" class on the document
        // element to follow each choice.
        applyTheme(*preferences);
        return settingsDialog(*session, *preferences, updates);
    });
    doc().click(navItem("Внешний вид"));
    EXPECT_TRUE(doc().getByRole("heading", "Тема оформления"));
    // Both cards are looked up once and checked after each switch, so the dialog has to update
    // these nodes in place; cards built anew would leave the test holding stale ones.
    Node light = MemoryDocument::parentOf(doc().getByText("Светлая"));
    Node dark = MemoryDocument::parentOf(doc().getByText("Тёмная"));
    EXPECT_TRUE(MemoryDocument::hasClass(dark, "is-selected")) << "dark is the first theme";
    EXPECT_FALSE(MemoryDocument::hasClass(light, "is-selected"));

    doc().click(light);
    EXPECT_FALSE(MemoryDocument::hasClass(doc().documentElement(), "dark"));
    EXPECT_TRUE(MemoryDocument::hasClass(light, "is-selected"));
    EXPECT_FALSE(MemoryDocument::hasClass(dark, "is-selected"));
    // With nothing stored, "{}" still parses and the missing theme reads as null, so the
    // comparison fails without a parse error.
    EXPECT_EQ(nlohmann::json::parse(page.platform.storage.get("tovik-ui").value_or("{}"))["state"]["theme"], "light");

    doc().click(dark);
    EXPECT_TRUE(MemoryDocument::hasClass(doc().documentElement(), "dark"));
    EXPECT_EQ(nlohmann::json::parse(page.platform.storage.get("tovik-ui").value_or("{}"))["state"]["theme"], "dark");

    // A theme of another name shows the light palette, and the light card says so.
    preferences->setTheme("sepia");
    EXPECT_TRUE(MemoryDocument::hasClass(light, "is-selected"));
    EXPECT_FALSE(MemoryDocument::hasClass(dark, "is-selected"));
}

TEST_F(SettingsDialogTest, TheChatTextSizeSliderSetsTheSizeAndShowsIt)
{
    openDialog();
    doc().click(navItem("Внешний вид"));
    Node slider = doc().getByRole("slider", "Размер текста в чате");
    EXPECT_EQ(MemoryDocument::attribute(slider, "min"), "12");
    EXPECT_EQ(MemoryDocument::attribute(slider, "max"), "24");
    EXPECT_EQ(slider.value(), "14");
    EXPECT_TRUE(doc().findByText("14 px"));

    // The rows build on each other: "20" is in range and taken, "" leaves the 20 from the row
    // before, and "40" is brought down to the maximum of 24.
    for (const auto& [typed, size] : { std::pair { "20", 20 }, std::pair { "", 20 }, std::pair { "40", 24 } }) {
        slider.setValue(typed);
        // The value goes in before the event, as in a browser, where the input event follows the
        // change.
        dom::Event input;
        input.type = "input";
        doc().dispatch(slider, input);
        EXPECT_EQ(preferences->chatTextSize.peek(), size) << typed;
    }
    // The last row's 24 must show in the label, the sample text and storage, where it is kept as a
    // number.
    EXPECT_TRUE(doc().findByText("24 px"));
    EXPECT_EQ(MemoryDocument::style(doc().getByClass("text-size-sample"), "font-size"), "24px");
    EXPECT_EQ(nlohmann::json::parse(page.platform.storage.get("tovik-ui").value_or("{}"))["state"]["chatTextSize"], 24);
}

TEST_F(SettingsDialogTest, TheHotkeysSectionListsTheShortcutTableByGroup)
{
    openDialog();
    doc().click(navItem("Горячие клавиши"));
    EXPECT_FALSE(doc().findByClass("section-placeholder"));
    std::vector<std::string> groups;
    for (const Node& heading : doc().allByClass("shortcut-group-heading"))
        groups.push_back(MemoryDocument::textOf(heading));
    EXPECT_EQ(groups, (std::vector<std::string> { "Навигация", "Сообщения", "Голос", "Окно" }));
    // Lines are compared with the table by index, so drawing by group must not reorder it: entries
    // of one group have to stand together in the table.
    std::vector<Node> lines = doc().allByClass("shortcut-line");
    ASSERT_EQ(lines.size(), shortcutTable().size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Shortcut& shortcut = shortcutTable()[i];
        std::string keys;
        // Keys are joined with "+" and the label follows with no space, as in the line's text:
        // keys "A" and "B" with label "Go" give "A+BGo".
        for (const std::string& key : shortcut.keys)
            keys += (keys.empty() ? "" : "+") + key;
        EXPECT_EQ(MemoryDocument::textOf(lines[i]), keys + shortcut.label);
    }
}

TEST_F(SettingsDialogTest, EscapeInAProfileEditorCancelsTheEditAndLeavesTheDialogOpen)
{
    preferences->setProfileOpen(true);
    drawWhileOpen();
    doc().click(doc().getByRole("button", "Изменить: Отображаемое имя"));
    Node field = doc().getByRole("textbox", "Отображаемое имя");
    // The first Escape ends only the edit, so the editor has to keep the key from reaching the
    // dialog's own handling; the later one, pressed on a navigation item, closes the dialog.
    doc().pressKey(field, "Escape");
    EXPECT_FALSE(doc().findByRole("textbox", "Отображаемое имя"));
    EXPECT_TRUE(dialogShown());
    // The field that was being edited is gone, so the focus is put on a known item before the
    // arrow key is tried.
    navItem("Мой профиль").focus();
    doc().pressKey(navItem("Мой профиль"), "ArrowDown");
    EXPECT_TRUE(doc().isFocused(navItem("Настройки"))) << "arrows go through the sections";
    doc().pressKey(navItem("Настройки"), "Escape");
    EXPECT_FALSE(dialogShown());
}

TEST_F(SettingsDialogTest, NotificationChoicesSwitchAndAreKeptTheToneAndTextOnlyWhileNotificationsAreOn)
{
    openDialog();
    doc().click(navItem("Уведомления"));
    EXPECT_TRUE(doc().getByRole("heading", "Уведомления"));
    EXPECT_FALSE(doc().findByClass("section-placeholder"));
    // Looks the switch up on every call, so a check reads the node as it is drawn now.
    auto toggle = [this](const std::string& label) { return doc().getByRole("switch", label); };
    auto checked = [&](const std::string& label) { return MemoryDocument::attribute(toggle(label), "aria-checked"); };
    auto kept = [this] { return nlohmann::json::parse(page.platform.storage.get("tovik-ui").value_or("{}"))["state"]["notifications"]; };
    for (const char* label : { "Показывать уведомления", "Звук уведомлений", "Показывать текст сообщения" })
        EXPECT_EQ(checked(label), "true") << label;

    doc().click(toggle("Показывать текст сообщения"));
    EXPECT_EQ(checked("Показывать текст сообщения"), "false");
    EXPECT_FALSE(preferences->notificationText.peek());
    // The whole object is compared, so an extra or missing field fails as well. The stored names
    // differ from the preference's: notificationText is kept as "showText".
    EXPECT_EQ(kept(), (nlohmann::json { { "enabled", true }, { "sound", true }, { "showText", false } }));

    // Turning the main switch off disables the others but keeps their values: sound stays true and
    // showText stays false, ready for when it is turned on again.
    doc().click(toggle("Показывать уведомления"));
    EXPECT_FALSE(preferences->notifications.peek());
    EXPECT_TRUE(MemoryDocument::isDisabled(toggle("Звук уведомлений")));
    doc().click(toggle("Звук уведомлений"));
    EXPECT_TRUE(preferences->notificationSound.peek()) << "a dimmed choice takes no clicks";
    EXPECT_EQ(kept(), (nlohmann::json { { "enabled", false }, { "sound", true }, { "showText", false } }));
}

// The whole shell: the rail's profile button opens the dialog, and the end of the signed-in
// period closes it with whatever it held.
class SettingsInShellTest : public SettingsTest {
protected:
    SettingsInShellTest()
    {
        // Start signed out, as the shell's own restore leaves it with nothing stored.
        clear();
        // Both values change in one batch, so nothing watching the session meets a missing user
        // together with the old status.
        batch([&] {
            session->user.set(std::nullopt);
            session->status.set(SessionStatus::Checking);
        });
        // Built last, so that its first drawing already starts from the signed-out session.
        shell = std::make_unique<RootShell>(doc().body(), *session, *preferences);
    }
    // The shell works on the body, session and preferences of the base fixture, so it has to go
    // before they do.
    ~SettingsInShellTest() override { shell.reset(); }

    // Needs the sign-in screen to be showing. The typed name and password don't decide who comes
    // in; the answer does, and userJson is pasted into it unchanged, so it must be a complete JSON
    // object.
    void signIn(const std::string& userJson)
    {
        doc().type(doc().getByPlaceholder("Email или имя пользователя"), "someone");
        doc().type(doc().getByPlaceholder("Пароль"), "secret-1");
        doc().click(doc().getByClass("primary-button"));
        answerTo("/auth/login", 200, std::string(R"({"accessToken":"a","refreshToken":"r","user":)") + userJson + "}");
    }

    std::unique_ptr<RootShell> shell;
};

TEST_F(SettingsInShellTest, TheProfileButtonOpensTheDialogAndTheEndOfThePeriodClosesIt)
{
    // Differs from anna in id and name, so anything left over from her period would show.
    const std::string boris = R"({"id":"u2","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":"Тут","email":"b@example.com"})";
    ASSERT_TRUE(doc().findByClass("signin"));
    signIn(annaJson);
    ASSERT_TRUE(doc().findByClass("main-layout"));
    EXPECT_FALSE(doc().findByClass("settings-layer"));

    doc().click(doc().getByTitle("Профиль"));
    Node layer = doc().getByClass("settings-layer");
    EXPECT_EQ(MemoryDocument::parentOf(layer), doc().getByClass("main-layout")) << "drawn over the main layout";
    // A half-edited display name when anna signs out.
    doc().click(doc().getByRole("button", "Изменить: Отображаемое имя"));
    doc().type(doc().getByRole("textbox", "Отображаемое имя"), " черновик");
    doc().click(doc().getByText("Выйти из аккаунта"));
    EXPECT_TRUE(doc().findByClass("settings-layer")) << "the dialog stays until the sign-out completes";
    // The signed-in layout loads its lists meanwhile; they stay unanswered.
    answerTo("/auth/logout", 200, "{}");
    EXPECT_TRUE(doc().findByClass("signin"));
    EXPECT_FALSE(doc().findByClass("settings-layer")) << "nothing of the dialog over the sign-in screen";
    // The flag has to be cleared along with the screen; left true, it would open the dialog as
    // soon as boris signs in.
    EXPECT_FALSE(preferences->profileOpen.peek());

    signIn(boris);
    ASSERT_TRUE(doc().findByClass("main-layout"));
    EXPECT_FALSE(doc().findByClass("settings-layer")) << "the next person finds it closed";
    doc().click(doc().getByTitle("Профиль"));
    EXPECT_TRUE(doc().getByText("@boris"));
    EXPECT_FALSE(doc().findByRole("textbox", "Отображаемое имя")) << "no editor left open";

    // A session lost while the dialog is open closes it too.
    auto request = apiGet("/friends");
    // The expired token leads to a refresh, and the refusal of that refresh is what ends the
    // session.
    answerTo("/friends", 401, R"({"code":"TOKEN_EXPIRED"})");
    answerTo("/auth/refresh", 401, R"({"code":"INVALID_REFRESH_TOKEN"})");
    ASSERT_TRUE(doc().findByClass("signin"));
    signIn(boris);
    // Signing in again shows that this way out clears the flag as well, since the dialog was open
    // when the session was lost.
    EXPECT_FALSE(doc().findByClass("settings-layer"));
}

}
}
