#include "platform/SocketReceiveBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tovik {
namespace {

// The failure that once let the page write past the end: a reservation that does not happen must
// leave the room as it was, and a frame reported larger than the room must be refused.
TEST(SocketReceiveBufferTest, AFailedReservationLeavesTheRoomAndOversizedWritesAreRefused)
{
    SocketReceiveBuffer buffer(4096);
    char* at = buffer.reserve(100);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(buffer.room(), 100u);
    std::memcpy(at, "42[\"x\"]", 7);
    EXPECT_EQ(buffer.written(7), std::optional<std::string_view>("42[\"x\"]"));

    EXPECT_EQ(buffer.reserve(4097), nullptr);
    EXPECT_EQ(buffer.room(), 100u);
    EXPECT_EQ(buffer.written(101), std::nullopt);
    EXPECT_EQ(buffer.written(4097), std::nullopt);

    // Smaller asks reuse the room; the limit itself is granted.
    EXPECT_EQ(buffer.reserve(10), at);
    EXPECT_NE(buffer.reserve(4096), nullptr);
    EXPECT_EQ(buffer.room(), 4096u);
    EXPECT_TRUE(buffer.written(4096));
}

TEST(SocketReceiveBufferTest, MemoryThatIsNotThereIsAnAnswerNotAnException)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on an allocation this large instead of failing it";
#else
    SocketReceiveBuffer buffer(SIZE_MAX);
    ASSERT_NE(buffer.reserve(64), nullptr);
    // Far beyond any machine's memory and address space: the allocation itself fails.
    EXPECT_EQ(buffer.reserve(std::size_t { 1 } << 56), nullptr);
    EXPECT_EQ(buffer.room(), 64u);
    EXPECT_EQ(buffer.written(65), std::nullopt);
#endif
}

}
}
