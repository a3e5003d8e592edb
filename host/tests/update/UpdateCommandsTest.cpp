/*
 * Drives the update commands through a dispatcher, against a local HTTP server and packages signed
 * during the test. The runtime's callbacks write to queues, channel messages and a restart count
 * in the fixture, and the tests read them back. A download test publishes a package with offer,
 * which runs a check and gives back its rid, then passes that rid to the download command. Work
 * the commands put off waits until runQueued, so an outcome read before that may still be empty.
 */
#include "LocalHttpServer.h"
#include "UpdateFixtures.h"

#include "bridge/CommandDispatcher.h"
#include "update/UpdateCheck.h"
#include "update/UpdateCommands.h"

#include <gtest/gtest.h>

#include <deque>

using namespace tovik;
using namespace tovik::testing;
using nlohmann::json;

namespace {

// What a command's responder was given: JSON text when ok is true, which offer parses for the rid,
// or a plain error message when it is false.
struct Outcome {
    bool ok;
    std::string text;
};

// The bridge commands with a runtime whose background work and window-thread work are queued and
// run by the test in turn, so each step's thread is visible.
class UpdateCommands : public ::testing::Test {
protected:
    // trust runs in the body, once the members exist, because its settings need the server's
    // address and its callbacks write to the queues and lists below.
    UpdateCommands() : dispatcher(key) { trust(keys.publicKeyBase64()); }

    // (Re)registers the commands for a program built with this update key.
    void trust(const std::string& publicKey)
    {
        update::UpdateSettings settings;
        settings.endpoints = {server.url("/latest.json")};
        settings.publicKey = publicKey;
        settings.currentVersion = "0.1.0";
        settings.target = "linux";
        settings.arch = "x86_64";
        settings.installerKind = "deb";
        update::UpdateRuntime runtime{
            [this](std::function<void()> work) { background.push_back(std::move(work)); },
            [this](std::function<void()> work) { windowThread.push_back(std::move(work)); },
            [this](std::uint32_t channel, std::uint32_t index, std::string payload) {
                // Parsing on arrival means a payload that is not JSON throws here, not in a later
                // expectation.
                messages.push_back({channel, index, json::parse(payload)});
            },
            [this](std::uint32_t channel, std::uint32_t endIndex) { ends.emplace_back(channel, endIndex); },
            [this] { ++restarts; },
        };
        update::addUpdateCommands(dispatcher, resources, settings, {}, runtime);
    }

    // The result is shared with the responder and stays empty until the command answers. Testing
    // *outcome therefore tells whether it has answered, and value() throws if it has not.
    std::shared_ptr<std::optional<Outcome>> call(const std::string& command, json arguments)
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        bridge::Call c{command, arguments.dump(), key.hex(), "main", "http://tovik.localhost"};
        dispatcher.dispatch(c, bridge::Responder([outcome](bool ok, std::string text) { *outcome = Outcome{ok, std::move(text)}; }));
        return outcome;
    }

    void runQueued()
    {
        // Work from one queue may add to the other, so the rounds go on until both are empty.
        // Background work queued by a window-thread item, for instance, runs in the next round.
        while (!background.empty() || !windowThread.empty()) {
            for (auto* queue : {&background, &windowThread}) {
                while (!queue->empty()) {
                    // The item leaves the queue before it runs, so whatever it appends to the same
                    // queue is picked up by this loop in order.
                    auto work = std::move(queue->front());
                    queue->pop_front();
                    work();
                }
            }
        }
    }

    // Publishes `payload` as `version`, signed by `signer` with the trusted comment the publishing
    // script writes for that version (unless another is given), and answers the check's rid.
    std::int64_t offer(const std::string& payload, const MinisignKeys& signer, const std::string& version = "0.2.0",
        std::optional<std::string> trustedComment = std::nullopt)
    {
        const auto file = scratch.path() / "package.deb";
        writeBytes(file, std::vector<std::uint8_t>(payload.begin(), payload.end()));
        server.answer("/package.deb", {200, payload});
        const auto signature = signer.sign(file, false, trustedComment.value_or("tovik " + version + " tovik_" + version + "_amd64.deb"));
        // The platform key joins the target, arch and installerKind set in trust, so a change to
        // those settings has to be made here too.
        server.answer("/latest.json", {200, json{{"version", version},
            {"platforms", {{"linux-x86_64-deb", {{"url", server.url("/package.deb")}, {"signature", signature}}}}}}.dump()});
        auto checked = call("check_for_update", json::object());
        EXPECT_FALSE(*checked) << "answered before its background work ran";
        runQueued();
        // If the check failed, the text is an error message and the parse below throws, which ends
        // the test instead of handing back a made-up rid.
        EXPECT_TRUE(checked->value().ok) << checked->value().text;
        return json::parse(checked->value().text)["rid"].get<std::int64_t>();
    }

    struct Message {
        std::uint32_t channel;
        std::uint32_t index;
        json payload;
    };

    // Declaration order matters: keys are written into the scratch folder and the dispatcher is
    // built from key, so scratch and key must come before them.
    ScratchFolder scratch;
    MinisignKeys keys{scratch.path(), "publisher"};
    LocalHttpServer server;
    bridge::CallKey key{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    bridge::ResourceTable resources;
    bridge::CommandDispatcher dispatcher;
    std::deque<std::function<void()>> background;
    std::deque<std::function<void()>> windowThread;
    std::vector<Message> messages;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    int restarts = 0;
};

}

TEST_F(UpdateCommands, CheckAnswersUpdateInfoWithAHandleOrNull)
{
    const auto rid = offer("payload", keys);
    EXPECT_EQ(resources.size(), 1u);
    EXPECT_TRUE(resources.get<update::PendingUpdate>(static_cast<bridge::ResourceTable::Rid>(rid)));

    // A 204 means no update: the answer is null, no handle is added, and the handle from the first
    // check stays in the table.
    server.answer("/latest.json", {204, ""});
    auto none = call("check_for_update", json::object());
    runQueued();
    EXPECT_EQ(none->value().text, "null");
    EXPECT_EQ(resources.size(), 1u);

    server.answer("/latest.json", {500, ""});
    auto failed = call("check_for_update", json::object());
    runQueued();
    EXPECT_FALSE(failed->value().ok);
    EXPECT_EQ(failed->value().text, "no valid update manifest could be fetched");

    // Bad arguments are answered during dispatch, so the outcome can be read without runQueued.
    auto badOptions = call("check_for_update", {{"timeout", "soon"}});
    EXPECT_EQ(badOptions->value().text, "invalid args `timeout` for command `check_for_update`: expected milliseconds");
}

TEST_F(UpdateCommands, DownloadReportsOnTheChannelThenRefusesWhatDoesNotVerify)
{
    MinisignKeys stranger(scratch.path(), "stranger");
    const std::string payload(100'000, 'p');
    // The check succeeds although the wrong key signed the package, since the signature is judged
    // only after the download.
    const auto rid = offer(payload, stranger);

    auto outcome = call("download_and_install_update", {{"rid", rid}, {"onEvent", {{"__channel", 9}}}});
    runQueued();
    ASSERT_TRUE(*outcome);
    EXPECT_FALSE(outcome->value().ok);
    EXPECT_EQ(outcome->value().text, "the update's signature is not valid: the signature was made with another key");

    // Started, at least one message in between, and Finished.
    ASSERT_GE(messages.size(), 3u);
    for (std::uint32_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].channel, 9u);
        EXPECT_EQ(messages[i].index, i);
    }
    EXPECT_EQ(messages.front().payload["event"], "Started");
    EXPECT_EQ(messages.front().payload["data"]["contentLength"], payload.size());
    // Finished marks the end of the transfer, not acceptance: it is sent here even though the
    // update is then refused through the outcome.
    EXPECT_EQ(messages.back().payload, (json{{"event", "Finished"}}));
    // The end index is one past the last message, so three messages with indexes 0 to 2 end at 3.
    EXPECT_EQ(ends, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{9u, static_cast<std::uint32_t>(messages.size())}}));
}

TEST_F(UpdateCommands, AVerifiedDownloadGoesOnToTheInstallerCheck)
{
    // The signature and its version are right but the bytes are no package, so the format error
    // shows that both earlier checks were passed.
    const auto rid = offer("not a package", keys);
    auto outcome = call("download_and_install_update", {{"rid", rid}, {"onEvent", {{"__channel", 1}}}});
    runQueued();
    EXPECT_EQ(outcome->value().text, "the download is not an installer format");
}

TEST_F(UpdateCommands, RefusesAnInstallerSignedAsAnotherVersion)
{
    struct Case {
        const char* offered;
        std::optional<std::string> signedComment;
        std::string refusal;
    };
    // The trusted key signs every row, so the first two refusals come from the trusted comment and
    // not from the signature.
    const Case cases[] = {
        // A package once signed, offered again under a manifest saying it is newer.
        {"99.0.0", "tovik 9.9.9 tovik_9.9.9_amd64.deb", "the installer is signed as version 9.9.9, but the manifest offers 99.0.0"},
        {"0.2.0", "timestamp:1765886400 file:package.deb",
            "the signature's trusted comment names no version (\"tovik VERSION\"): \"timestamp:1765886400 file:package.deb\""},
        // The comment the publishing script writes: past the signature to the installer itself.
        {"0.2.0", std::nullopt, "the download is not an installer format"},
    };
    for (const auto& c : cases) {
        const auto rid = offer("not a package", keys, c.offered, c.signedComment);
        auto outcome = call("download_and_install_update", {{"rid", rid}, {"onEvent", {{"__channel", 1}}}});
        runQueued();
        // Refusals over the signed version carry a prefix, while the format error of the last row
        // comes without it.
        EXPECT_EQ(outcome->value().text, c.signedComment ? "the update was refused: " + c.refusal : c.refusal) << c.offered;
    }
}

TEST_F(UpdateCommands, AProgramTrustingTheDevelopmentKeyInstallsNothing)
{
    // Signed with the development key, whose secret half anyone has, as a package built with it
    // would be offered.
    const std::filesystem::path fixtures = TOVIK_UPDATE_FIXTURES;
    MinisignKeys development(scratch.path(), "unused");
    // Replacing both paths makes sign use the development pair instead of the one just generated.
    development.publicKey = fixtures / "development-update-key.pub";
    development.secretKey = fixtures / "development-update-key.SECRET-DEVELOPMENT-ONLY.key";
    trust(TOVIK_DEFAULT_UPDATE_PUBLIC_KEY);
    // The payload starts like a Debian package, so the refusal below cannot be put down to its
    // format. The check itself still works under this key.
    const auto rid = offer("!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n", development);

    // Counted after the check has made its own request, so any further request would come from the
    // download command.
    const auto requests = server.requests().size();
    auto outcome = call("download_and_install_update", {{"rid", rid}, {"onEvent", {{"__channel", 1}}}});
    ASSERT_TRUE(*outcome) << "refused at once";
    EXPECT_FALSE(outcome->value().ok);
    EXPECT_EQ(outcome->value().text, "this build trusts the development update key, whose secret half is public, and installs no updates: "
                                     "build it with the publisher's key (TOVIK_UPDATE_PUBLIC_KEY)");
    EXPECT_TRUE(background.empty());
    EXPECT_EQ(server.requests().size(), requests) << "nothing was downloaded";
}

TEST_F(UpdateCommands, RunsOneCheckAtATime)
{
    // Leaves a valid manifest on the server, and shows that a finished check does not block the
    // next one.
    offer("payload", keys);
    auto first = call("check_for_update", json::object());
    auto second = call("check_for_update", json::object());
    // The first check is still queued, so the second is turned away at once and adds no work of
    // its own.
    ASSERT_TRUE(*second);
    EXPECT_EQ(second->value().text, "an update check is already running");
    EXPECT_EQ(background.size(), 1u);
    runQueued();
    EXPECT_TRUE(first->value().ok);
    auto third = call("check_for_update", json::object());
    runQueued();
    EXPECT_TRUE(third->value().ok) << third->value().text;
}

TEST_F(UpdateCommands, RefusesBadArgumentsAndRestartsWithoutAnswering)
{
    auto unknown = call("download_and_install_update", {{"rid", 99}, {"onEvent", {{"__channel", 1}}}});
    EXPECT_EQ(unknown->value().text, "resource id 99 is invalid");
    // No handle 1 exists either, yet the error names onEvent, so the missing channel is reported
    // ahead of the bad rid.
    auto noChannel = call("download_and_install_update", {{"rid", 1}});
    EXPECT_FALSE(noChannel->value().ok);
    EXPECT_NE(noChannel->value().text.find("onEvent"), std::string::npos);
    EXPECT_TRUE(background.empty());

    // The restart callback runs during dispatch, without passing through a queue, and the call is
    // left unanswered.
    auto restart = call("restart_app", json::object());
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(*restart);
}
