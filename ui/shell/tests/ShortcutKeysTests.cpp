/*
 * Checks the keyboard shortcuts at two levels. One test hands ready-made keydown events straight
 * to shortcutFor; the others work on a signed-in shell over an in-memory document and look at what
 * changed in the channel store, the voice session, the preferences and the page. The shell tests
 * first answer the three social requests, so that there are conversations to move between. The
 * stores and the voice session outlive a single test, so the fixture's destructor empties them.
 */
#include "chat/ChannelStore.h"
#include "shell/Shortcuts.h"
#include "shell/tests/SignedInShell.h"
#include "social/SocialStore.h"
#include "unread/UnreadStore.h"
#include "voice/VoiceSession.h"

#include <set>

namespace tovik {
namespace {

using dom::MemoryDocument;
using testing::answerTo;

// Each letter in `modifiers` sets one flag, in whatever order: c is Ctrl, a is Alt, s is Shift. So
// "cs" gives Ctrl+Shift and an empty string gives a bare key. `key` is the character the layout
// types, `code` the physical key.
dom::Event pressed(std::string key, std::string code, std::string modifiers)
{
    dom::Event event;
    event.type = "keydown";
    event.key = std::move(key);
    event.code = std::move(code);
    event.ctrlKey = modifiers.find('c') != std::string::npos;
    event.altKey = modifiers.find('a') != std::string::npos;
    event.shiftKey = modifiers.find('s') != std::string::npos;
    return event;
}

TEST(ShortcutTable, EachActionHasItsKeysWhateverTheLayout)
{
    using A = ShortcutAction;
    struct Case {
        const char* what;
        dom::Event event;
        std::optional<ShortcutAction> action;
    };
    // The Russian rows keep the physical code and change only the typed character: KeyM arrives
    // with Ь and still has to mean mute. The nullopt rows are near misses, such as Ctrl+M without
    // Shift, which must stay free for whoever else handles them.
    const std::vector<Case> cases {
        { "Alt+Up", pressed("ArrowUp", "ArrowUp", "a"), A::PreviousConversation },
        { "Alt+Down", pressed("ArrowDown", "ArrowDown", "a"), A::NextConversation },
        { "Alt+Shift+Up", pressed("ArrowUp", "ArrowUp", "as"), A::PreviousUnread },
        { "Alt+Shift+Down", pressed("ArrowDown", "ArrowDown", "as"), A::NextUnread },
        { "Ctrl+Shift+M", pressed("M", "KeyM", "cs"), A::ToggleMute },
        { "Ctrl+Shift+M, Russian layout", pressed("Ь", "KeyM", "cs"), A::ToggleMute },
        { "Ctrl+Shift+D, Russian layout", pressed("В", "KeyD", "cs"), A::ToggleDeafen },
        { "Ctrl+/", pressed("/", "Slash", "c"), A::ShortcutSheet },
        { "Ctrl+/, Russian layout types .", pressed(".", "Slash", "c"), A::ShortcutSheet },
        { "Ctrl+=", pressed("=", "Equal", "c"), A::ZoomIn },
        { "Ctrl++", pressed("+", "Equal", "cs"), A::ZoomIn },
        { "Ctrl+keypad -", pressed("-", "NumpadSubtract", "c"), A::ZoomOut },
        { "Ctrl+0", pressed("0", "Digit0", "c"), A::ZoomReset },
        { "Ctrl+M is not mute", pressed("m", "KeyM", "c"), std::nullopt },
        { "plain Up is the list's", pressed("ArrowUp", "ArrowUp", ""), std::nullopt },
        { "Ctrl+Alt+Down", pressed("ArrowDown", "ArrowDown", "ca"), std::nullopt },
        { "Ctrl+K is the search field's", pressed("k", "KeyK", "c"), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortcutFor(c.event), c.action) << c.what;

    // Every action is in the sheet once; every line of the sheet says what it is.
    std::set<ShortcutAction> actions;
    for (const Shortcut& shortcut : shortcutTable()) {
        EXPECT_FALSE(shortcut.keys.empty() || shortcut.label.empty() || shortcut.group.empty());
        // None may stand on several lines, so it is kept out of the set. For the rest, the second
        // part of insert's result is false when the action is already there, which makes a
        // duplicate fail.
        if (shortcut.action != ShortcutAction::None)
            EXPECT_TRUE(actions.insert(shortcut.action).second) << shortcut.label;
    }
    // The same ten actions that the cases above name; an action added to the table has to raise
    // this number.
    EXPECT_EQ(actions.size(), 10u);
}

// Борис comes before Вера, and the conversations follow the order of the friends, so the
// navigation test depends on it.
const char* const friendsJson = R"([{"id":"u-boris","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null},)"
                                R"({"id":"u-vera","username":"vera","displayName":"Вера","avatarUrl":null,"statusText":null}])";
// One direct-message space for each friend and one group space with a text channel. With the
// friends above this gives the order dm-b-text, dm-v-text, club-text.
const char* const spacesJson
    = R"([{"id":"dm-b","name":"","isDm":true,"members":[{"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null},)"
      R"({"id":"u-boris","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null}],)"
      R"("channels":[{"id":"dm-b-text","name":"general","type":"TEXT"}]},)"
      R"({"id":"dm-v","name":"","isDm":true,"members":[{"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null},)"
      R"({"id":"u-vera","username":"vera","displayName":"Вера","avatarUrl":null,"statusText":null}],)"
      R"("channels":[{"id":"dm-v-text","name":"general","type":"TEXT"}]},)"
      R"({"id":"club","name":"Клуб","isDm":false,"members":[],"channels":[{"id":"club-text","name":"общий","type":"TEXT"}]}])";

class ShortcutKeysTest : public testing::SignedInShell {
protected:
    ~ShortcutKeysTest() override
    {
        // The shell goes while the stores are still full, so none of its views is left to follow
        // their emptying.
        shell.reset();
        closeRealtimeLink();
        voiceSession().endPeriod();
        socialStore().clear();
        channelStore().clear();
        unreadStore().clear();
    }
    // Requests are matched by the end of their address, so "/friends" does not take the one for
    // "/friends/requests". A failed ASSERT here ends only this helper, not the test that called
    // it.
    void signInWithFriends()
    {
        signIn();
        ASSERT_TRUE(answerTo(fake.http, "/friends", 200, friendsJson));
        ASSERT_TRUE(answerTo(fake.http, "/friends/requests", 200, R"({"incoming":[],"outgoing":[]})"));
        ASSERT_TRUE(answerTo(fake.http, "/spaces", 200, spacesJson));
    }
    // Keys pressed where the focus is (nowhere in particular: the page's body).
    void press(const std::string& chord) { doc.pressKeys(doc.activeElement() ? doc.activeElement() : doc.body(), chord); }
    std::optional<std::string> open() { return channelStore().channelId.peek(); }
    bool sheetShown() { return static_cast<bool>(doc.findByRole("dialog", "Горячие клавиши")); }
};

// With nothing open the first step forward lands on the first friend. Two more reach club-text,
// the fourth goes round to dm-b-text, and one step back returns to club-text.
TEST_F(ShortcutKeysTest, AltArrowsGoThroughTheConversationsAndWithShiftThroughTheUnreadOnes)
{
    signInWithFriends();
    press("Alt+ArrowDown");
    EXPECT_EQ(open(), "dm-b-text");
    EXPECT_EQ(shell->state().channelName.peek(), "Борис") << "opened as from the sidebar, with its peer";
    press("Alt+ArrowDown");
    EXPECT_EQ(open(), "dm-v-text");
    press("Alt+ArrowDown");
    EXPECT_EQ(open(), "club-text");
    // For a space's channel the shell's name is this general word, not the "общий" of the JSON.
    EXPECT_EQ(shell->state().channelName.peek(), "канал");
    press("Alt+ArrowDown");
    EXPECT_EQ(open(), "dm-b-text");
    press("Alt+ArrowUp");
    EXPECT_EQ(open(), "club-text");

    // Only dm-v-text is unread. From club-text the step forward goes round the end, passes
    // dm-b-text as read and stops at dm-v-text.
    unreadStore().seed({ { "dm-v-text", std::nullopt, 2 } });
    press("Alt+Shift+ArrowDown");
    EXPECT_EQ(open(), "dm-v-text");
    press("Alt+Shift+ArrowUp");
    EXPECT_EQ(open(), "dm-v-text") << "nothing else is unread: the conversation stays";
}

TEST_F(ShortcutKeysTest, CtrlShiftMAndDSwitchTheMicrophoneAndTheSound)
{
    signInWithFriends();
    VoiceSession& voice = voiceSession();
    // The starting state is read, not assumed: the test holds for either one, and two presses have
    // to bring it back.
    const bool muted = voice.muted.peek();
    press("Ctrl+Shift+M");
    EXPECT_EQ(voice.muted.peek(), !muted);
    press("Ctrl+Shift+M");
    EXPECT_EQ(voice.muted.peek(), muted);
    press("Ctrl+Shift+D");
    EXPECT_TRUE(voice.deafened.peek());
    EXPECT_TRUE(voice.muted.peek()) << "deafening switches the microphone off";
    press("Ctrl+Shift+D");
    EXPECT_FALSE(voice.deafened.peek());
}

TEST_F(ShortcutKeysTest, CtrlSlashShowsTheSheetAndEscapeClosesItBeforeTheSettingsUnderIt)
{
    signInWithFriends();
    // The settings are opened first, so that the sheet comes up over them and Escape finds two
    // layers to close.
    preferences->setProfileOpen(true);
    press("Ctrl+/");
    ASSERT_TRUE(sheetShown());
    EXPECT_TRUE(doc.isFocused(MemoryDocument::children(doc.getByClass("shortcut-sheet-header")).back())); // its close button
    // Compared with the whole table, not with its ten actions, because lines whose action is None
    // are shown as well.
    EXPECT_EQ(doc.allByClass("shortcut-line").size(), shortcutTable().size());
    press("Escape");
    EXPECT_FALSE(sheetShown());
    EXPECT_TRUE(preferences->profileOpen.peek()) << "one press closes one layer";
    press("Escape");
    EXPECT_FALSE(preferences->profileOpen.peek());

    press("Ctrl+/");
    press("Ctrl+/");
    EXPECT_FALSE(sheetShown()) << "the same keys put it away";
    press("Ctrl+/");
    // The click's target is the layer itself, which closes the sheet as Escape and the repeated
    // chord do.
    doc.click(doc.getByClass("shortcut-sheet-layer"));
    EXPECT_FALSE(sheetShown());
}

TEST_F(ShortcutKeysTest, WithoutTheDesktopHostTheZoomKeysAreLeftToTheBrowser)
{
    signInWithFriends();
    // Dispatched by hand, not through `press`, because the event is needed afterwards: its
    // defaultPrevented tells whether the shell took the key.
    dom::Event zoom = pressed("=", "Equal", "c");
    doc.dispatch(doc.body(), zoom);
    EXPECT_FALSE(zoom.defaultPrevented) << "the browser zooms its page itself";
    EXPECT_TRUE(fake.hostBridge.calls.empty());
}

// The size travels as a CSS variable on the conversation's element. The same node is read before
// and after, so the change has to reach it without a rebuild.
TEST_F(ShortcutKeysTest, TheChatTextSizeReachesTheConversation)
{
    signInWithFriends();
    dom::Node conversation = doc.getByClass("main-conversation");
    EXPECT_EQ(MemoryDocument::style(conversation, "--chat-text-size"), "14px");
    preferences->setChatTextSize(22);
    EXPECT_EQ(MemoryDocument::style(conversation, "--chat-text-size"), "22px");
}

}
}
