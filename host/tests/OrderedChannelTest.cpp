/*
 * Checks that messages arriving in any order are delivered by index, and that a channel is
 * released once everything before its end has been delivered. The end is a count, one past the
 * last index, and may come before the messages it covers. OrderedChannel handles one sequence;
 * ChannelRelay keeps several apart by number.
 */
#include "bridge/ChannelRelay.h"
#include "bridge/OrderedChannel.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tovik::bridge;

namespace {

struct Recorder {
    std::vector<std::pair<std::uint32_t, std::string>> delivered;
    // The callback holds this, so a Recorder must not be copied or moved: the copy would still
    // write to the original.
    OrderedChannel channel{[this](std::uint32_t i, const std::string& p) { delivered.emplace_back(i, p); }};
};

using Delivered = std::vector<std::pair<std::uint32_t, std::string>>;

}

TEST(OrderedChannel, HoldsEarlyMessagesAndReleasesAfterTheEnd)
{
    Recorder r;
    r.channel.message(1, "b");
    EXPECT_TRUE(r.delivered.empty());
    r.channel.message(0, "a");
    EXPECT_EQ(r.delivered, (Delivered{{0, "a"}, {1, "b"}}));
    EXPECT_FALSE(r.channel.released());
    r.channel.end(2);
    EXPECT_TRUE(r.channel.released());
}

TEST(OrderedChannel, EndBeforeTheLastMessageReleasesWhenItArrives)
{
    Recorder r;
    r.channel.message(2, "c");
    r.channel.end(3);
    r.channel.message(0, "a");
    // Index 0 has gone out and 2 is held, but 1 is missing, so the known end of 3 is not yet
    // reached.
    EXPECT_FALSE(r.channel.released());
    r.channel.message(1, "b");
    EXPECT_EQ(r.delivered, (Delivered{{0, "a"}, {1, "b"}, {2, "c"}}));
    EXPECT_TRUE(r.channel.released());
    // Index 3 equals the end, so it lies outside the channel and is dropped.
    r.channel.message(3, "late");
    EXPECT_EQ(r.delivered.size(), 3u);
}

TEST(OrderedChannel, DuplicatesAndMessagesPastTheEndAreIgnored)
{
    Recorder r;
    r.channel.message(0, "a");
    r.channel.message(0, "again");
    r.channel.end(1);
    EXPECT_EQ(r.delivered, (Delivered{{0, "a"}}));
    EXPECT_TRUE(r.channel.released());

    Recorder never;
    never.channel.message(1, "waits");
    EXPECT_TRUE(never.delivered.empty());
    EXPECT_FALSE(never.channel.released());  // without index 0 and an end it is never released
}

TEST(ChannelRelay, KeepsChannelsApartAndForgetsReleasedOnes)
{
    std::vector<std::string> page;
    ChannelRelay relay([&](std::uint32_t c, std::uint32_t i, const std::string& p) { page.push_back(std::to_string(c) + ":" + std::to_string(i) + ":" + p); },
        [&](std::uint32_t c, std::uint32_t end) { page.push_back(std::to_string(c) + ":end:" + std::to_string(end)); });
    relay.message(7, 1, "y");
    relay.message(9, 0, "p");
    // The end is held back too: channel 7 still lacks index 0, and the page must see both messages
    // before it.
    relay.end(7, 2);
    relay.message(7, 0, "x");
    EXPECT_EQ(page, (std::vector<std::string>{"9:0:p", "7:0:x", "7:1:y", "7:end:2"}));
    // Channel 9 has had no end and stays open; channel 7 was dropped on release.
    EXPECT_EQ(relay.openChannels(), 1u);
}
