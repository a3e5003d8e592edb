/*
 * Sends a call through the bridge object to a registered command, then looks at what became of the
 * argument text. The command keeps the token it received, which shows that the text was read
 * before it was wiped.
 */
#include "bridge/CommandDispatcher.h"
#include "bridge/ResourceTable.h"
#include "platform/BridgeObject.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tovik;

namespace {

// The web channel hands each call's arguments over in a text made for that call; the bridge
// object wipes it once read, unless someone else still holds it.
class BridgeObjectArguments : public ::testing::Test {
protected:
    BridgeObjectArguments() : dispatcher(key)
    {
        dispatcher.add("save_refresh_token", [this](const nlohmann::json& arguments, const bridge::Responder& responder) {
            received = arguments.at("token").get<std::string>();
            responder.resolve("null");
        });
    }

    // Takes the text by reference, since a by-value parameter would be one more holder and the
    // wipe would be skipped.
    void invoke(const QString& arguments)
    {
        bridge::ResourceTable resources;
        platform::BridgeObject object(dispatcher, resources, QStringLiteral("main"));
        object.invoke(1, QStringLiteral("save_refresh_token"), arguments, QString::fromStdString(key.hex()));
    }

    static bool allZero(const QString& text)
    {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() == 0; });
    }

    bridge::CallKey key{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    bridge::CommandDispatcher dispatcher;
    std::string received;
};

TEST_F(BridgeObjectArguments, AreWipedOnceRead)
{
    QString arguments = QString::fromUtf8(R"({"token":"rt-Ω-secret"})");
    // An emptied text would also pass allZero, so the unchanged size shows that the characters
    // were overwritten in place.
    const auto size = arguments.size();
    invoke(arguments);
    EXPECT_EQ(received, "rt-Ω-secret");
    EXPECT_EQ(arguments.size(), size);
    EXPECT_TRUE(allZero(arguments)) << arguments.toStdString();
}

TEST_F(BridgeObjectArguments, SharedWithAnotherHolderAreLeftToIt)
{
    QString arguments = QString::fromUtf8(R"({"token":"rt-secret"})");
    // Copying a QString shares its buffer, so wiping in place would destroy this copy too.
    const QString otherHolder = arguments;
    invoke(arguments);
    EXPECT_EQ(received, "rt-secret");
    EXPECT_EQ(otherHolder, QStringLiteral(R"({"token":"rt-secret"})"));
}

}
