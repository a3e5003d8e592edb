/*
 * Checks the order of conversations, and the step from one to the next, on one small graph of
 * three friends, two direct-message spaces and a group space.
 */
#include "social/ConversationOrder.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(ConversationOrder, FriendsWithAChannelThenTheSpacesTextChannelsGoingRound)
{
    auto user = [](std::string id) { return PublicUser { id, id, id, std::nullopt, std::nullopt }; };
    const std::vector<PublicUser> friends { user("boris"), user("gleb"), user("vera") };
    // dm-b lists its voice channel first, so the text channel has to be looked for. dm-v stands
    // after the group here, yet comes before c1 in the result: friends go first, wherever their
    // spaces are.
    const std::vector<Space> spaces {
        { "dm-b", "", true, { user("anna"), user("boris") }, { { "dm-b-voice", "v", ChannelType::Voice }, { "dm-b", "t", ChannelType::Text } } },
        { "club", "Клуб", false, {}, { { "c1", "общий", ChannelType::Text }, { "c2", "голос", ChannelType::Voice }, { "c3", "два", ChannelType::Text } } },
        { "dm-v", "", true, { user("anna"), user("vera") }, { { "dm-v", "t", ChannelType::Text } } },
    };
    const auto order = conversationOrder(friends, spaces);
    std::vector<std::string> ids;
    for (const Conversation& conversation : order)
        ids.push_back(conversation.channelId);
    EXPECT_EQ(ids, (std::vector<std::string> { "dm-b", "dm-v", "c1", "c3" })) << "Глеб has no channel; voice channels are not conversations";
    EXPECT_EQ(order[1].peer->id, "vera");
    EXPECT_FALSE(order[2].peer);

    // Turns a missing result into "(none)", so the cases compare as plain strings. Without a
    // filter any conversation may be the answer.
    auto near = [&](std::optional<std::string> open, int direction, std::function<bool(const Conversation&)> eligible = {}) {
        auto found = conversationNear(order, open, direction, eligible);
        return found ? found->channelId : std::string("(none)");
    };
    EXPECT_EQ(near("dm-v", 1), "c1");
    EXPECT_EQ(near("c3", 1), "dm-b") << "round past the end";
    EXPECT_EQ(near("dm-b", -1), "c3");
    // With nothing open, a step forward gives the first conversation and a step back the last. An
    // open id that the order does not hold goes forward to the first as well.
    EXPECT_EQ(near(std::nullopt, 1), "dm-b");
    EXPECT_EQ(near(std::nullopt, -1), "c3");
    EXPECT_EQ(near("elsewhere", 1), "dm-b");
    auto unread = [](const Conversation& c) { return c.channelId == "dm-b" || c.channelId == "c3"; };
    // From dm-v the step passes over c1, which the filter refuses, and lands on c3.
    EXPECT_EQ(near("dm-v", 1, unread), "c3");
    EXPECT_EQ(near("c3", 1, unread), "dm-b");
    EXPECT_EQ(near("dm-b", 1, [](const Conversation& c) { return c.channelId == "dm-b"; }), "(none)") << "the open one is never the answer";
    EXPECT_EQ(conversationNear({}, std::nullopt, 1), std::nullopt);
}

}
}
