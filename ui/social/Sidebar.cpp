/*
 * Builds the sidebar: the search box, the add-friend form, incoming requests, friends, group
 * spaces with their channels, and the voice panel when the caller gives one. One SidebarState,
 * shared by the closures, holds the view's own fields beside references to the stores and the
 * caller's props. The bindings read the stores' fields, so rows, counts and names follow changes
 * without a rebuild of the whole. Clicks leave through the props' callbacks, go to the stores, or
 * set a state field that opens a form or dialog here.
 */
#include "social/Sidebar.h"

#include "dom/Builder.h"
#include "dom/Document.h"
#include "keyboard/ArrowNavigation.h"
#include "look/AvatarBadge.h"
#include "look/CutName.h"
#include "look/IconButton.h"
#include "look/Palette.h"
#include "social/AddFriendForm.h"
#include "social/FriendRequestList.h"
#include "social/InviteButton.h"
#include "look/PresenceLabel.h"
#include "social/SocialDirectory.h"
#include "social/SidebarSearch.h"
#include "social/SocialIcons.h"
#include "social/SpaceDialog.h"
#include "social/UnreadSummary.h"

#include <memory>

namespace tovik {

using dom::El;
using dom::el;
using dom::Node;

namespace {

// The sidebar's own view state; it starts afresh each time the sidebar is built.
struct SidebarState {
    SidebarState(SocialStore& social, SessionStore& session, SidebarProps props)
        : social(social), session(session), props(std::move(props))
    {
    }

    // Only references: both stores have to outlive the state, which the closures keep alive.
    SocialStore& social;
    SessionStore& session;
    // Callbacks left empty are allowed and tested before use in this code, except `select`, which
    // the rows call directly and which therefore must be set.
    SidebarProps props;
    Field<std::string> search;
    // The search across everything is open over the sidebar's top.
    Field<bool> searchingAll { false };
    Field<bool> addingFriend { false };
    Field<std::optional<std::string>> createChannelIn; // the space whose create-channel dialog is open

    std::optional<std::string> openChannel() const { return props.openChannelId ? props.openChannelId() : std::nullopt; }
    // No callback or no channel counts as nothing unread, so a friend without a direct-message
    // channel needs no case of its own.
    int unread(const std::optional<std::string>& channelId) const { return props.unread && channelId ? props.unread(*channelId) : 0; }
};

using StatePtr = std::shared_ptr<SidebarState>;

// A channel with its place in its space, which picks the tile's colour. Equality covers both, so a
// channel that only moved, say from 2 to 1 after another was removed, differs from its former
// entry.
struct ChannelEntry {
    Channel channel;
    std::size_t index;

    bool operator==(const ChannelEntry&) const = default;
};

// The text filters the friends only; the group spaces are listed whatever it holds. The button
// beside it opens the separate search through messages.
Node friendFilter(const StatePtr& state)
{
    El input = el("input").cls("bare-field").attr("type", "text").attr("placeholder", "Поиск");
    Node node = input.node();
    input.on("input", [state, node](dom::Event&) { state->search.set(node.value()); });
    input.bindValue([state] { return state->search.get(); });
    return el("div")
        .cls("sidebar-search")
        .child(el("label").cls("sidebar-search-box").child(magnifierIcon(14)).child(input))
        .child(el("button")
                   .cls("search-everywhere-button")
                   .attr("type", "button")
                   .attr("title", "Поиск по сообщениям (Ctrl+K)")
                   .attr("aria-label", "Поиск по сообщениям")
                   .child(magnifierIcon(16))
                   .onClick([state] { state->searchingAll.set(true); }));
}

// Ctrl+K opens the search across everything, or brings the focus back to its field.
void watchSearchKey(const StatePtr& state)
{
    // Listens on the window, so the key works wherever the focus is.
    dom::onWindow("keydown", [state](dom::Event& event) {
        if (!isSearchEverywhereKey(event))
            return;
        event.preventDefault();
        // When the search is already open, the focus is all that changes: the set below then only
        // repeats the value it has.
        if (state->searchingAll.peek()) {
            if (Node field = dom::document().elementById("everywhere-search-field"))
                field.focus();
        }
        state->searchingAll.set(true);
    });
}

// The number of unread messages at a row's end, while there are any.
void unreadPill(El& row, std::function<int()> unread)
{
    // Works in two stages: `show` adds or removes the pill as the count leaves or reaches zero,
    // and bindText changes the number inside it.
    row.show([unread] { return unread() > 0; },
        [unread] { return Node(el("span").cls("unread-pill").bindText([unread] { return unreadCountText(unread()); })); });
}

// `user` is the row's own field, read anew in each binding, so a rename reaches the row in place.
// The closures hold it by reference, so it has to live as long as the row.
Node friendRow(const StatePtr& state, const Field<PublicUser>& user)
{
    SocialStore& social = state->social;
    // Looked up at each read, since the spaces may arrive after the friends. Until a channel is
    // found the row is disabled and its unread count is 0.
    auto dmChannel = [&social, &user] { return directMessageChannel(user.get().id, social.spaces.get()); };
    auto status = [&social, &user] { return social.shownPresence(user.get().id); };
    auto unread = [state, dmChannel] { return state->unread(dmChannel()); };
    El row = el("button");
    row.cls("friend-row sidebar-row")
        .attr("type", "button")
        .bindDisabled([dmChannel] { return !dmChannel(); })
        .bindClass("has-unread", [unread] { return unread() > 0; })
        .bindClass("is-active", [state, dmChannel] {
            // The channel has to exist before it is compared: two empty optionals are equal, so
            // with no conversation open a friend without a channel would look active.
            auto channel = dmChannel();
            return channel && channel == state->openChannel();
        })
        .choose([&user, status] { return std::make_pair(user.get(), status()); },
            [](const std::pair<PublicUser, std::string>& shown) {
                // The choice is made on the user and the presence together, so a change of either
                // one makes a new badge.
                return avatarBadge({ shown.first.id, shown.first.displayName, presenceFromText(shown.second) }, 32, true);
            })
        .child(el("span")
                   .cls("friend-row-text")
                   .child(cutName("span", "friend-row-name", [&user] { return user.get().displayName; }))
                   .child(el("span").cls("friend-row-presence").bindText([status] { return presenceLabel(status()); })))
        .onClick([state, &user, dmChannel] {
            // A click needs the channel as it is at that moment, so it is read without subscribing
            // to the spaces.
            if (auto channel = untrack(dmChannel))
                state->props.select(*channel, user.peek());
        });
    unreadPill(row, unread);
    return row;
}

Node occupantList(const StatePtr& state, const std::string& channelId)
{
    return el("div").cls("voice-occupants").keyedList(
        [state, channelId] { return state->props.voice.occupants ? state->props.voice.occupants(channelId) : std::vector<std::string> {}; },
        [](const std::string& userId) { return userId; },
        [state](const std::string& userId) -> Node {
            return cutName("div", "voice-occupant", [state, userId] {
                // Resolved inside the getter from the user, the friends and the spaces, so the
                // shown name follows whichever of these records changes.
                return resolveDisplayName(userId, state->session.user.get(), state->social.friends.get(), state->social.spaces.get());
            });
        });
}

Node channelRow(const StatePtr& state, const Field<ChannelEntry>& entry)
{
    // The id and the type are read once and taken as fixed for the row's life. The name and the
    // tile's index go through `entry` and follow changes.
    const Channel& channel = entry.peek().channel;
    const bool voice = channel.type == ChannelType::Voice;
    const std::string channelId = channel.id;
    auto occupantCount = [state, channelId] {
        return state->props.voice.occupants ? state->props.voice.occupants(channelId).size() : std::size_t { 0 };
    };

    El row = el("button")
                 .cls("channel-row sidebar-row")
                 .attr("type", "button")
                 .bindClass("is-active", [state, channelId, voice] {
                     // Active means joined for a voice channel and open for a text channel, so one
                     // row of each kind can be marked at the same time.
                     if (voice)
                         return state->props.voice.currentChannel && state->props.voice.currentChannel() == channelId;
                     return state->openChannel() == channelId;
                 })
                 .child(el("span")
                            .cls("channel-tile")
                            .bindStyle("background-color", [&entry] { return colorValue(channelTileColour(entry.get().index)); })
                            .child(voice ? speakerIcon(12) : hashIcon(12)))
                 .child(cutName("span", "channel-row-name", [&entry] { return entry.get().channel.name; }));
    // Only text channels show unread messages; a voice row has the number of its occupants in that
    // place.
    if (!voice) {
        auto unread = [state, channelId] { return state->unread(channelId); };
        row.bindClass("has-unread", [unread] { return unread() > 0; });
        unreadPill(row, unread);
    }
    if (voice) {
        row.show([occupantCount] { return occupantCount() > 0; }, [occupantCount] {
            return Node(el("span").cls("channel-row-count").bindText([occupantCount] { return std::to_string(occupantCount()); }));
        });
        // The name is read at the click, so a channel renamed since the row was built is joined
        // under its new name.
        row.onClick([state, &entry] {
            if (state->props.voice.join)
                state->props.voice.join(entry.peek().channel.id, entry.peek().channel.name);
        });
        // The occupants stand beside the button, not inside it, so a click on a name does not join
        // the channel.
        return el("div").cls("channel-entry").child(row).child(occupantList(state, channelId));
    }
    // A space's channel has no peer, hence the empty second argument.
    row.onClick([state, channelId] { state->props.select(channelId, std::nullopt); });
    return el("div").cls("channel-entry").child(row);
}

// Under the header of a space just joined by invite: where the user finds it, brought into view,
// for a few seconds. The scroll is instant: the conversation that opens with the space scrolls its
// own list, and the browser would end a smooth scroll here for it.
Node joinedNotice(const StatePtr& state, const Node& block)
{
    // Waits until the pending changes are on the page: the notice, and for a new space the whole
    // block, is still being built at this point.
    dom::document().afterChanges([block] { block.scrollIntoView(false); });
    // Clearing the store's field is what hides the notice, through the `show` in spaceBlock.
    dom::after(joinedNoticeMs, [state] { state->social.clearJoinedSpace(); });
    return el("p").cls("space-joined-notice").attr("role", "status").text("Вы присоединились к пространству");
}

Node spaceBlock(const StatePtr& state, const Field<Space>& space)
{
    const std::string spaceId = space.peek().id;
    El block = el("section").cls("space-block");
    // The notice is built later, when the local `block` is gone, so its builder is given the node.
    const Node blockNode = block.node();
    return block
        .child(el("div")
                   .cls("space-header")
                   .child(cutName("span", "group-caption space-name", [&space] { return space.get().name; }))
                   .child(el("div")
                              .cls("space-actions")
                              .child(inviteButton(state->social, spaceId))
                              .child(iconButton("Создать канал", plusIcon(14)).onClick([state, spaceId] { state->createChannelIn.set(spaceId); }))))
        .show([state, spaceId] { return state->social.joinedSpace.get() == spaceId; },
            [state, blockNode] { return joinedNotice(state, blockNode); })
        .child(el("div").cls("space-channels").keyedList(
            [&space] {
                // Made again from the space at each change, so the indexes are always those of the
                // present order, while the ids as keys tie each entry to its row.
                std::vector<ChannelEntry> entries;
                const auto& channels = space.get().channels;
                for (std::size_t i = 0; i < channels.size(); ++i)
                    entries.push_back({ channels[i], i });
                return entries;
            },
            [](const ChannelEntry& entry) { return entry.channel.id; },
            [state](const Field<ChannelEntry>& entry) { return channelRow(state, entry); }));
}

Node conversationList(const StatePtr& state)
{
    SocialStore& social = state->social;
    auto visibleFriends = [state, &social] {
        std::vector<PublicUser> shown;
        // Reading the search text here, beside the friends, makes the list follow both.
        const std::string& search = state->search.get();
        for (const PublicUser& user : social.friends.get()) {
            if (friendMatches(user, search))
                shown.push_back(user);
        }
        return shown;
    };
    return el("div")
        .cls("sidebar-scroll")
        .choose(
            [visibleFriends, &social]() -> std::optional<std::string> {
                // Empty lists before the first answer mean nothing yet: no hint until then.
                if (!visibleFriends().empty() || !social.loaded.get())
                    return std::nullopt;
                // With friends present, nothing visible can only mean that the search matched none
                // of them. Group spaces do not count here, so the hint may stand above them.
                return social.friends.get().empty() ? "Пока никого. Добавьте друга по имени пользователя." : "Ничего не найдено";
            },
            [](const std::optional<std::string>& empty) -> Node {
                if (!empty)
                    return {};
                return el("p").cls("sidebar-empty").text(*empty);
            })
        .keyedList(visibleFriends, [](const PublicUser& user) { return user.id; },
            [state](const Field<PublicUser>& user) { return friendRow(state, user); })
        .keyedList(
            [&social] {
                // Direct-message spaces are left out because the friends' rows above already lead
                // to their channels.
                std::vector<Space> groups;
                for (const Space& space : social.spaces.get()) {
                    if (!space.isDm)
                        groups.push_back(space);
                }
                return groups;
            },
            [](const Space& space) { return space.id; }, [state](const Field<Space>& space) { return spaceBlock(state, space); });
}

}

Node sidebar(SocialStore& social, SessionStore& session, SidebarProps props)
{
    auto state = std::make_shared<SidebarState>(social, session, std::move(props));
    El column = el("aside").cls("sidebar");
    // Up and down go from conversation to conversation, through the spaces' channels too.
    arrowsThroughList(column, "sidebar-row");
    // The calls from here on add the parts in the order they have on the page, so moving one moves
    // its part.
    column.child(friendFilter(state));
    watchSearchKey(state);
    column.show([state] { return state->searchingAll.get(); }, [state] {
        return sidebarSearch(state->social, state->session, state->props, [state] { state->searchingAll.set(false); });
    });
    // The button toggles the form, while the form's own `hide` only closes it.
    column.child(el("button")
                     .cls("add-friend-button")
                     .attr("type", "button")
                     .child(personPlusIcon(16))
                     .child(el("span").text("Добавить друга"))
                     .onClick([state] { state->addingFriend.set(!state->addingFriend.peek()); }));
    column.show([state] { return state->addingFriend.get(); },
        [state] { return addFriendForm(state->social, [state] { state->addingFriend.set(false); }); });
    // The section exists only while requests wait, so its caption never stands over an empty list.
    column.show([&social] { return !social.incoming.get().empty(); }, [&social] { return friendRequestList(social); });
    column.child(sectionCaption("Личные сообщения"));
    column.child(conversationList(state));
    if (state->props.voice.panel)
        column.child(state->props.voice.panel());
    // The space's id is both the switch and the argument: setting it opens the dialog for that
    // space, and nullopt takes the dialog away.
    column.choose([state] { return state->createChannelIn.get(); }, [state](const std::optional<std::string>& spaceId) -> Node {
        if (!spaceId)
            return {};
        return spaceDialog(state->social, SpaceDialogKind::CreateChannel, *spaceId, [state] { state->createChannelIn.set(std::nullopt); });
    });
    return column;
}

}
