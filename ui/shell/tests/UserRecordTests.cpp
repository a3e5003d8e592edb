#include "chat/ChannelStore.h"
#include "shell/tests/SignedInShell.h"
#include "social/SocialStore.h"

namespace tovik {
namespace {

using dom::MemoryDocument;
using testing::answerTo;

const char* const friendsJson = R"([{"id":"u-boris","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null}])";
const char* const spacesJson = R"([{"id":"dm-b","name":"","isDm":true,"members":[{"id":"u1","username":"anna","displayName":"Анна","avatarUrl":null,"statusText":null},)"
                               R"({"id":"u-boris","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null}],)"
                               R"("channels":[{"id":"dm-b-text","name":"general","type":"TEXT"}]}])";

class UserRecordTest : public testing::SignedInShell {
protected:
    ~UserRecordTest() override
    {
        // The stores live for the whole test program: leave them as a fresh process has them.
        socialStore().clear();
        channelStore().clear();
    }
};

// A friend renamed on their computer: the sidebar, the open conversation's header and its
// messages show the new name at once; the signed-in user's own record, edited on another
// computer, reaches the profile; a payload of another shape changes nothing.
TEST_F(UserRecordTest, ARenameReachesEveryListHeaderAndMessage)
{
    signIn();
    ASSERT_TRUE(answerTo(fake.http, "/friends", 200, friendsJson));
    ASSERT_TRUE(answerTo(fake.http, "/friends/requests", 200, R"({"incoming":[],"outgoing":[]})"));
    ASSERT_TRUE(answerTo(fake.http, "/spaces", 200, spacesJson));
    doc.click(MemoryDocument::parentOf(MemoryDocument::parentOf(doc.getByText("Борис"))));
    ASSERT_TRUE(answerTo(fake.http, "/channels/dm-b-text/messages", 200,
        R"([{"id":"m1","channelId":"dm-b-text","authorId":"u-boris","author":{"id":"u-boris","username":"boris","displayName":"Борис","avatarUrl":null,"statusText":null},"content":"привет","stickerId":null,"createdAt":"2026-01-01T10:00:00.000Z","editedAt":null}])"));
    ASSERT_EQ(doc.allByText("Борис").size(), 2u) << "the sidebar's row and the header";

    deliver(R"(42["user:updated",{"id":"u-boris","username":"boris","displayName":"Борис Петров","avatarUrl":null,"statusText":"в отпуске"}])");
    EXPECT_TRUE(doc.allByText("Борис").empty());
    EXPECT_EQ(doc.allByText("Борис Петров").size(), 2u);
    EXPECT_EQ(channelStore().messages.peek().at(0).author.displayName, "Борис Петров");
    EXPECT_EQ(socialStore().spaces.peek().at(0).members.at(1).statusText, "в отпуске");

    deliver(R"(42["user:updated",{"id":"u1","username":"anna","displayName":"Анна К.","avatarUrl":null,"statusText":null}])");
    ASSERT_TRUE(session->user.peek());
    EXPECT_EQ(session->user.peek()->displayName, "Анна К.");
    EXPECT_EQ(session->user.peek()->email, "anna@example.com") << "the record carries no address";

    deliver(R"(42["user:updated",{"id":"u-boris"}])");
    EXPECT_EQ(doc.allByText("Борис Петров").size(), 2u);
}

}
}
