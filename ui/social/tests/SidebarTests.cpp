/*
 * Exercises the sidebar as its user meets it: a test serves a social graph, draws the sidebar in
 * an in-memory page, presses and types, and answers the HTTP requests itself. What the sidebar
 * asks of its surroundings ends in the fixture's vectors `selections` and `joins`. In the other
 * direction the fixture's fields tell the sidebar which channel is open, which voice channel the
 * user is in and who else is there. The last two tests call the lookups for names, presence labels
 * and direct-message channels directly.
 */
#include "social/tests/SocialFixture.h"

#include "social/AddFriendForm.h"
#include "look/PresenceLabel.h"
#include "social/Sidebar.h"
#include "social/SocialDirectory.h"

#include <map>
#include <tuple>

namespace tovik {
namespace {

using dom::MemoryDocument;
using dom::Node;
using testing::channelJson;
using testing::requestJson;
using testing::spaceJson;
using testing::userJson;

// The constructor only fills `served`; a test may change it and calls loadServed() itself, before
// or after showSidebar(). Борис and Вера have direct-message spaces and Глеб has none, which gives
// the tests a friend who cannot be opened.
class SidebarTest : public testing::SocialFixture {
protected:
    SidebarTest()
    {
        served.friends = { userJson("u2", "boris", "Борис"), userJson("u3", "vera", "Вера Петрова"), userJson("u4", "gleb", "Глеб") };
        served.spaces = {
            spaceJson("dm2", "", true, { userJson("u1", "anna", "Анна"), userJson("u2", "boris", "Борис") },
                { channelJson("dm2-voice", "voice", "VOICE"), channelJson("dm2-text", "text") }),
            spaceJson("dm3", "", true, { userJson("u1", "anna", "Анна"), userJson("u3", "vera", "Вера Петрова") },
                { channelJson("dm3-text", "text") }),
            spaceJson("s1", "Клуб", false, { userJson("u1", "anna", "Анна"), userJson("u9", "dina", "Дина") },
                { channelJson("c0", "общий"), channelJson("c1", "голос", "VOICE"), channelJson("c2", "два"),
                    channelJson("c3", "три"), channelJson("c4", "пятый") }),
        };
    }

    // Connects the sidebar's callbacks to the fixture. Choosing a channel is only recorded and
    // does not set openChannel, so a test that wants a row highlighted sets the field itself.
    void showSidebar()
    {
        SidebarProps props;
        // Reads with get() and not peek(), so the sidebar follows the field when a test changes it
        // after drawing. The voice callbacks below do the same.
        props.openChannelId = [this] { return openChannel.get(); };
        props.select = [this](const std::string& channelId, const std::optional<PublicUser>& peer) {
            selections.emplace_back(channelId, peer ? peer->username : "-");
        };
        props.voice.join = [this](const std::string& channelId, const std::string& name) { joins.push_back(channelId + " " + name); };
        // A channel missing from the map has nobody in it.
        props.voice.occupants = [this](const std::string& channelId) {
            auto found = occupancy.get().find(channelId);
            return found == occupancy.get().end() ? std::vector<std::string> {} : found->second;
        };
        props.voice.currentChannel = [this] { return voiceChannel.get(); };
        // Needs show() to build the view before it returns, and once only: the lambda refers to
        // the local props and moves them away.
        page.show([&] { return sidebar(store, session, std::move(props)); });
    }

    MemoryDocument& doc() { return page.document; }
    // A friend's name stands two levels below its row and a channel's name one level, so these
    // helpers climb by that many parents. Changing how deep the rows are nested means changing
    // them too.
    Node friendRow(const std::string& name) { return MemoryDocument::parentOf(MemoryDocument::parentOf(doc().getByText(name))); }
    Node channelRow(const std::string& name) { return MemoryDocument::parentOf(doc().getByText(name)); }
    // Reads the rows as drawn, so one comparison checks both the filtering and the order.
    std::vector<std::string> friendNames()
    {
        std::vector<std::string> names;
        for (const Node& node : doc().allByClass("friend-row-name"))
            names.push_back(MemoryDocument::textOf(node));
        return names;
    }
    void openAddFriend() { doc().click(doc().getByText("Добавить друга")); }
    Node addFriendField() { return doc().getByPlaceholder("Имя пользователя"); }

    SessionStore session;
    Field<std::optional<std::string>> openChannel;
    Field<std::optional<std::string>> voiceChannel;
    Field<std::map<std::string, std::vector<std::string>>> occupancy;
    std::vector<std::pair<std::string, std::string>> selections;
    std::vector<std::string> joins;
};

TEST_F(SidebarTest, AddFriendShowsTheTextOfEachOutcome)
{
    // Status, body, class of the line to look for, and its text. INTERNAL_ERROR stands for a code
    // without words of its own, which gets the generic text.
    const std::vector<std::tuple<int, std::string, std::string, std::string>> cases {
        { 404, R"({"code":"USER_NOT_FOUND"})", "add-friend-error", "Пользователь не найден" },
        { 409, R"({"code":"ALREADY_FRIENDS"})", "add-friend-error", "Вы уже друзья" },
        { 409, R"({"code":"REQUEST_ALREADY_SENT"})", "add-friend-error", "Заявка уже отправлена" },
        { 400, R"({"code":"CANNOT_FRIEND_SELF"})", "add-friend-error", "Нельзя добавить самого себя" },
        { 500, R"({"code":"INTERNAL_ERROR"})", "add-friend-error", "Не получилось отправить заявку" },
        { 200, R"({"status":"PENDING"})", "add-friend-notice", "Заявка отправлена" },
        { 200, R"({"status":"AUTO_ACCEPTED"})", "add-friend-notice", "Теперь вы друзья с boris!" },
    };
    showSidebar();
    openAddFriend();
    // The form stays open through all the rows, so it also has to be usable again after each
    // outcome, success or failure.
    for (const auto& [status, body, line, text] : cases) {
        doc().type(addFriendField(), "boris");
        doc().pressKey(addFriendField(), "Enter");
        answer("POST", "/friends/requests", status, body);
        EXPECT_EQ(MemoryDocument::textOf(doc().getByClass(line)), text) << body;
        EXPECT_EQ(addFriendField().value(), "") << "the field empties whatever the outcome";
    }
    // A transport failure has no code: the generic text.
    doc().type(addFriendField(), "boris");
    doc().click(doc().getByText("Отправить"));
    // This request is failed by hand and not through answer(), so it is also taken off the pending
    // queue here.
    page.platform.http.pending.front()->failTransport();
    page.platform.http.pending.pop_front();
    EXPECT_EQ(MemoryDocument::textOf(doc().getByClass("add-friend-error")), "Не получилось отправить заявку");
}

TEST_F(SidebarTest, AddFriendLowerCasesAsTypedGuardsTheButtonAndClearsTheErrorAtTheFirstKeystroke)
{
    showSidebar();
    openAddFriend();
    EXPECT_TRUE(doc().isFocused(addFriendField())) << "focused when the form opens";
    // The node is kept and asked again later on: its text and its disabled state must change in
    // place, without the button being replaced.
    Node submit = doc().getByText("Отправить");
    EXPECT_TRUE(MemoryDocument::isDisabled(submit));
    doc().type(addFriendField(), "   ");
    EXPECT_TRUE(MemoryDocument::isDisabled(submit)) << "blank";
    // Enter does not go through the button, so the blank name has to be held back on this way too.
    doc().pressKey(addFriendField(), "Enter");
    EXPECT_EQ(sentTo("/friends/requests"), 0u);

    doc().clear(addFriendField());
    // Capitals are lowered as they are typed, while the spaces stay in the field and go only when
    // the request is sent: " BoRis " shows as " boris " and is sent as "boris".
    doc().type(addFriendField(), " BoRis ");
    EXPECT_EQ(addFriendField().value(), " boris ");
    doc().click(submit);
    EXPECT_EQ(nlohmann::json::parse(*lastSent().body), (nlohmann::json { { "username", "boris" } }));
    EXPECT_EQ(MemoryDocument::textOf(submit), "Отправка...");
    EXPECT_TRUE(MemoryDocument::isDisabled(submit));
    answer("POST", "/friends/requests", 404, R"({"code":"USER_NOT_FOUND"})");
    EXPECT_EQ(MemoryDocument::textOf(submit), "Отправить");
    ASSERT_TRUE(doc().findByText("Пользователь не найден"));

    // One more character is enough to withdraw the error, and it goes from the store as well as
    // from the page.
    doc().type(addFriendField(), "v");
    EXPECT_FALSE(doc().findByText("Пользователь не найден"));
    EXPECT_FALSE(store.requestError.peek());

    // "Закрыть" hides the form and loses its text; the next form starts empty.
    doc().click(doc().getByText("Закрыть"));
    EXPECT_FALSE(doc().findByPlaceholder("Имя пользователя"));
    openAddFriend();
    EXPECT_EQ(addFriendField().value(), "");
    openAddFriend();
    EXPECT_FALSE(doc().findByPlaceholder("Имя пользователя")) << "the button toggles the form";
}

TEST_F(SidebarTest, SearchFiltersFriendsByDisplayNameInAnyCaseOrByUserName)
{
    // The user name is in Latin letters, so ПЕТРОВ and PETROV find different friends: the first
    // matches Вера's display name, the second Иван's user name.
    served.friends.push_back(userJson("u5", "petrov.ivan", "Иван"));
    loadServed();
    showSidebar();
    EXPECT_EQ(friendNames(), (std::vector<std::string> { "Борис", "Вера Петрова", "Глеб", "Иван" }));

    Node search = doc().getByPlaceholder("Поиск");
    // The text may match anywhere in a name: "б" finds Борис by its first letter and Глеб by its
    // last. " глеб" finds nobody, because its leading space is part of what is looked for.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases {
        { "ВеРА", { "Вера Петрова" } },   // display name in any case
        { "ПЕТРОВ", { "Вера Петрова" } },
        { "PETROV", { "Иван" } },         // or the user name
        { "BORIS", { "Борис" } },
        { "б", { "Борис", "Глеб" } },
        { " глеб", {} },                          // not trimmed
        { "", { "Борис", "Вера Петрова", "Глеб", "Иван" } },
    };
    for (const auto& [text, expected] : cases) {
        doc().clear(search);
        doc().type(search, text);
        EXPECT_EQ(friendNames(), expected) << text;
    }
    doc().clear(search);
    doc().type(search, "nobody");
    EXPECT_TRUE(doc().findByText("Ничего не найдено"));
    EXPECT_TRUE(doc().findByText("Клуб")) << "spaces are not filtered";
}

TEST_F(SidebarTest, WithNoFriendsTheInvitationTextShowsOnceTheListsAreReadAndStaysWhileSearching)
{
    served.friends.clear();
    showSidebar();
    const char* empty = "Пока никого. Добавьте друга по имени пользователя.";
    // An empty list means nothing until it has been read, so the text has to wait for the load.
    EXPECT_FALSE(doc().findByText(empty)) << "not before the lists have been read";
    loadServed();
    EXPECT_TRUE(doc().findByText(empty));
    // With no friends there is nothing to filter, so the invitation stays in place of the words
    // for a search without results.
    doc().type(doc().getByPlaceholder("Поиск"), "x");
    EXPECT_TRUE(doc().findByText(empty));
    EXPECT_FALSE(doc().findByText("Ничего не найдено"));
}

TEST_F(SidebarTest, FriendRowsShowPresenceAndOpenTheDirectMessageChannel)
{
    loadServed();
    // The three rows cover three cases: DND has a label, AWAY has none, and of Глеб nothing is
    // reported. The indexes below follow the order of the friends served.
    store.setPresence("u2", "DND");
    store.setPresence("u3", "AWAY");
    showSidebar();

    EXPECT_EQ(MemoryDocument::textOf(doc().allByClass("friend-row-presence")[0]), "Не беспокоить");
    EXPECT_EQ(MemoryDocument::textOf(doc().allByClass("friend-row-presence")[1]), "AWAY") << "unknown values as they came";
    EXPECT_EQ(MemoryDocument::textOf(doc().allByClass("friend-row-presence")[2]), "Offline") << "absent counts as offline";
    Node dot = doc().allByClass("avatar-dot")[0];
    EXPECT_EQ(MemoryDocument::style(dot, "background-color"), "var(--danger)");
    // Changed with the sidebar already drawn: the row's text and the colour of its dot must both
    // follow, with no second showSidebar().
    store.setPresence("u2", "ONLINE");
    EXPECT_EQ(MemoryDocument::textOf(doc().allByClass("friend-row-presence")[0]), "Online");
    EXPECT_EQ(MemoryDocument::style(doc().allByClass("avatar-dot")[0], "background-color"), "var(--online)");

    // Gleb has no direct-message space: listed, disabled, not selectable.
    Node gleb = friendRow("Глеб");
    EXPECT_TRUE(MemoryDocument::isDisabled(gleb));
    doc().click(gleb);
    EXPECT_TRUE(selections.empty());

    // dm2 lists its voice channel first, so getting dm2-text shows that the channel is chosen by
    // type and not by position.
    doc().click(friendRow("Борис"));
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], (std::pair<std::string, std::string> { "dm2-text", "boris" })) << "the first TEXT channel";
    // The press alone highlights nothing. The highlight follows openChannelId, which changes only
    // when the test sets the field below.
    EXPECT_FALSE(MemoryDocument::hasClass(friendRow("Борис"), "is-active"));
    openChannel.set("dm2-text");
    EXPECT_TRUE(MemoryDocument::hasClass(friendRow("Борис"), "is-active"));
    EXPECT_FALSE(MemoryDocument::hasClass(friendRow("Вера Петрова"), "is-active"));
}

TEST_F(SidebarTest, ArrowKeysGoFromRowToRowThroughTheSpacesAndEnterOpens)
{
    loadServed();
    showSidebar();
    doc().getByPlaceholder("Поиск").focus();
    doc().pressKey(doc().getByPlaceholder("Поиск"), "ArrowDown");
    EXPECT_TRUE(doc().isFocused(doc().getByPlaceholder("Поиск"))) << "the search field keeps its own keys";

    // Focus is put on a row first, since the arrows move between rows only from a row.
    friendRow("Борис").focus();
    std::vector<Node> reached;
    // Seven presses for the six rows below Борис: Вера, then the five channels. The seventh finds
    // nothing further down and leaves the focus on пятый.
    for (int i = 0; i < 7; ++i) {
        doc().pressKey(doc().activeElement(), "ArrowDown");
        reached.push_back(doc().activeElement());
    }
    const std::vector<Node> expected { friendRow("Вера Петрова"), channelRow("общий"), channelRow("голос"), channelRow("два"),
        channelRow("три"), channelRow("пятый"), channelRow("пятый") };
    EXPECT_EQ(reached, expected) << "Глеб, without a channel, is passed over; the last row stays";
    doc().pressKey(doc().activeElement(), "Home");
    EXPECT_TRUE(doc().isFocused(friendRow("Борис")));
    // One step down from Борис is Вера, so Enter opens dm3-text.
    doc().pressKey(doc().activeElement(), "ArrowDown");
    doc().pressKey(doc().activeElement(), "Enter");
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections[0], (std::pair<std::string, std::string> { "dm3-text", "vera" }));
    // End goes to пятый; three steps up pass три and два and stop at голос, the voice channel.
    doc().pressKey(doc().activeElement(), "End");
    doc().pressKey(doc().activeElement(), "ArrowUp");
    doc().pressKey(doc().activeElement(), "ArrowUp");
    doc().pressKey(doc().activeElement(), "ArrowUp");
    doc().pressKey(doc().activeElement(), "Enter");
    EXPECT_EQ(joins, std::vector<std::string> { "c1 голос" }) << "Enter on a voice channel joins it";
}

TEST_F(SidebarTest, EscapeHidesTheAddFriendForm)
{
    loadServed();
    showSidebar();
    openAddFriend();
    doc().type(addFriendField(), "dina");
    // Escape is pressed in the field itself with text in it: a name half typed does not keep the
    // form open.
    doc().pressKey(addFriendField(), "Escape");
    EXPECT_FALSE(doc().findByPlaceholder("Имя пользователя"));
}

TEST_F(SidebarTest, SpaceBlocksDrawChannelsWithTilesAndRouteTheirPresses)
{
    loadServed();
    showSidebar();
    EXPECT_EQ(doc().allByClass("space-block").size(), 1u) << "direct-message spaces have no block";
    EXPECT_TRUE(doc().findByText("Клуб"));

    // Five channels over four colours: the tile at index 4 comes round to the first one, as 4 mod
    // 4 is 0. The voice channel takes its turn like the others, so два after it has the third
    // colour.
    std::vector<std::string> tiles;
    for (const Node& tile : doc().allByClass("channel-tile"))
        tiles.push_back(MemoryDocument::style(tile, "background-color"));
    EXPECT_EQ(tiles, (std::vector<std::string> { "var(--indigo-500)", "var(--fuchsia-500)", "var(--amber-400)",
                         "var(--orange-500)", "var(--indigo-500)" }))
        << "the fifth channel takes the first colour again";

    doc().click(channelRow("общий"));
    EXPECT_EQ(selections.back(), (std::pair<std::string, std::string> { "c0", "-" })) << "a text channel has no peer";
    openChannel.set("c0");
    EXPECT_TRUE(MemoryDocument::hasClass(channelRow("общий"), "is-active"));

    // Joining is a separate callback, so the open conversation stays where it was and `selections`
    // keeps its single entry.
    doc().click(channelRow("голос"));
    EXPECT_EQ(joins, std::vector<std::string> { "c1 голос" });
    EXPECT_EQ(selections.size(), 1u) << "a voice channel does not change the conversation";
    // The two highlights have separate sources, openChannelId and voice.currentChannel, so a text
    // row and a voice row can be active at once.
    voiceChannel.set("c1");
    EXPECT_TRUE(MemoryDocument::hasClass(channelRow("голос"), "is-active")) << "highlighted while in it, text channel open";
    EXPECT_TRUE(MemoryDocument::hasClass(channelRow("общий"), "is-active"));
}

TEST_F(SidebarTest, VoiceChannelsShowTheirOccupantsByName)
{
    loadServed();
    session.setUser({ "u1", "anna", "Анна", std::nullopt, std::nullopt, "anna@example.com" });
    showSidebar();
    // An empty voice channel draws no count at all, not a zero.
    EXPECT_FALSE(doc().findByClass("channel-row-count"));
    // u9 is known as a member of the group and u1 is the signed-in user, while "stranger" is in
    // none of the lists and gets the general word. The names come in the order of the ids.
    occupancy.set({ { "c1", { "u9", "u1", "stranger" } } });
    EXPECT_EQ(MemoryDocument::textOf(doc().getByClass("channel-row-count")), "3");
    std::vector<std::string> names;
    for (const Node& node : doc().allByClass("voice-occupant"))
        names.push_back(MemoryDocument::textOf(node));
    EXPECT_EQ(names, (std::vector<std::string> { "Дина", "Анна", "Участник" }));
}

TEST_F(SidebarTest, RequestsAreListedWithAcceptAndDecline)
{
    served.incoming = { requestJson("r1", userJson("u7", "zoya", "Зоя")), requestJson("r2", userJson("u8", "oleg", "Олег")) };
    loadServed();
    showSidebar();
    ASSERT_TRUE(doc().findByText("Заявки в друзья"));
    // Both requests are listed, so there are two accept buttons; the first belongs to r1.
    doc().click(doc().allByTitle("Принять")[0]);
    EXPECT_EQ(lastSent().url, apiBaseUrl() + "/friends/requests/r1/accept");
    EXPECT_FALSE(doc().findByText("Зоя"));
    // No index is needed now: r1 left the list when it was accepted, before any answer, and only
    // r2 still has its buttons.
    doc().click(doc().getByTitle("Отклонить"));
    EXPECT_EQ(lastSent().url, apiBaseUrl() + "/friends/requests/r2/decline");
    EXPECT_FALSE(doc().findByText("Заявки в друзья")) << "the section goes with the last request";
    // The accept is answered only here, after its row has gone, so the refusal has to undo a
    // change already shown. The heading comes back with the row.
    answer("POST", "/friends/requests/r1/accept", 500);
    EXPECT_TRUE(doc().findByText("Зоя")) << "a refused accept brings the request back, without a text";
    EXPECT_TRUE(doc().findByText("Заявки в друзья"));
}

TEST_F(SidebarTest, PlusOpensTheCreateChannelDialogForItsSpace)
{
    loadServed();
    showSidebar();
    // The group is the only space with a block, so this is its plus; the address checked below
    // shows that the dialog was given the id s1.
    doc().click(doc().getByTitle("Создать канал"));
    ASSERT_TRUE(doc().findByText("Новый канал"));
    doc().type(doc().getByPlaceholder("Название канала"), "новости");
    // Enter in the field goes through the form's own handler, with no press on the submit button.
    doc().pressKey(doc().getByPlaceholder("Название канала"), "Enter");
    EXPECT_EQ(lastSent().url, apiBaseUrl() + "/spaces/s1/channels");
    answer("POST", "/spaces/s1/channels", 400, R"({"code":"INVALID_NAME"})");
    EXPECT_FALSE(doc().findByText("Новый канал")) << "closed whatever the outcome";
}

TEST_F(SidebarTest, ASpaceJoinedByInviteSaysSoUnderItsHeaderInViewForFourSeconds)
{
    const std::string joined = "Вы присоединились к пространству";
    loadServed();
    showSidebar();
    // The form is opened so that looking for its notice further down can fail: with the form
    // closed the notice would be missing in any case.
    openAddFriend();
    const nlohmann::json band = spaceJson("s2", "Группа", false, {}, { channelJson("b0", "репетиции") });
    // Served before the join is answered, because a join reloads the lists and the new block is
    // drawn from what the reload brings.
    served.spaces.push_back(band);
    store.joinByInvite("K3Y");
    answer("POST", "/invites/K3Y/accept", 200, band.dump());

    // From the name up to the header, and from there to the block that holds both the header and
    // the notice.
    Node block = MemoryDocument::parentOf(MemoryDocument::parentOf(doc().getByText("Группа")));
    Node notice = doc().getByText(joined);
    EXPECT_EQ(MemoryDocument::parentOf(notice), block) << "at the space joined, nowhere else";
    EXPECT_FALSE(doc().findByClass("add-friend-notice")) << "not in the add-friend form";
    // The scroll is checked after the current task has ended. One entry in the list means the
    // block was scrolled to once.
    doc().endTask();
    EXPECT_EQ(MemoryDocument::scrolledIntoView(block), std::vector<bool> { false }) << "brought into view at once";

    // One millisecond before the time is up the line still stands, and the next one takes it away.
    // The store's field is emptied with it, so the same join is not announced again.
    page.advance(joinedNoticeMs - 1);
    EXPECT_TRUE(doc().findByText(joined));
    page.advance(1);
    EXPECT_FALSE(doc().findByText(joined));
    EXPECT_FALSE(store.joinedSpace.peek());
}

TEST(SocialDirectory, ResolveDisplayNameWalksUserFriendsSpacesThenGivesUp)
{
    const std::optional<User> me = User { "u1", "anna", "Анна", std::nullopt, std::nullopt, "a@x" };
    const std::vector<PublicUser> friends { { "u2", "boris", "Борис", std::nullopt, std::nullopt } };
    // u2 is both a friend and a member, and u3 is a member of both spaces, under a different name
    // in each place. The name returned therefore tells which source won: the user, then the
    // friends, then the spaces in their order.
    std::vector<Space> spaces(2);
    spaces[0].members = { { "u3", "vera", "Вера (первая)", std::nullopt, std::nullopt } };
    spaces[1].members = { { "u2", "boris", "Борис (в пространстве)", std::nullopt, std::nullopt },
        { "u3", "vera", "Вера (вторая)", std::nullopt, std::nullopt }, { "u1", "anna", "Анна (участник)", std::nullopt, std::nullopt } };
    EXPECT_EQ(resolveDisplayName("u1", me, friends, spaces), "Анна");
    EXPECT_EQ(resolveDisplayName("u2", me, friends, spaces), "Борис");
    EXPECT_EQ(resolveDisplayName("u3", me, friends, spaces), "Вера (первая)");
    EXPECT_EQ(resolveDisplayName("u4", me, friends, spaces), "Участник");
    // With nobody signed in, u1 is found only as a member of the second space, under the name
    // given there.
    EXPECT_EQ(resolveDisplayName("u1", std::nullopt, friends, spaces), "Анна (участник)");
}

TEST(SocialDirectory, PresenceLabelsAndDirectMessageChannels)
{
    // BUSY has no label of its own and comes back as it is.
    const std::map<std::string, std::string> labels {
        { "ONLINE", "Online" }, { "IDLE", "Не на месте" }, { "DND", "Не беспокоить" }, { "OFFLINE", "Offline" }, { "BUSY", "BUSY" } };
    for (const auto& [value, label] : labels)
        EXPECT_EQ(presenceLabel(value), label);

    // The group g holds u2 and a text channel, yet it is passed over, as it is no direct-message
    // space. The search then stops at d, which has only a voice channel, and does not go on to e,
    // so the answer is none.
    std::vector<Space> spaces(3);
    spaces[0] = { "g", "group", false, { { "u2", "b", "B", std::nullopt, std::nullopt } }, { { "g1", "x", ChannelType::Text } } };
    spaces[1] = { "d", "", true, { { "u2", "b", "B", std::nullopt, std::nullopt } }, { { "d1", "v", ChannelType::Voice } } };
    spaces[2] = { "e", "", true, { { "u2", "b", "B", std::nullopt, std::nullopt } }, { { "e1", "t", ChannelType::Text } } };
    EXPECT_EQ(directMessageChannel("u2", spaces), std::nullopt) << "the first direct-message space counts, even without text";
    EXPECT_EQ(directMessageChannel("u3", spaces), std::nullopt);
    // Now d has a text channel behind its voice channel, and that one is found; e is still not
    // reached.
    spaces[1].channels.push_back({ "d2", "t", ChannelType::Text });
    EXPECT_EQ(directMessageChannel("u2", spaces), "d2");
}

}
}
