// save_file: only the service's attachments, written where the save dialog says and nowhere else.
#include "bridge/CommandDispatcher.h"
#include "files/SaveFileCommand.h"
#include "LocalHttpServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tovik;
using nlohmann::json;

namespace {

// Binary mode and stream iterators keep each byte as it is, whitespace and zero bytes included.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Runs the real command and the real download against a local server, with the program around them
// replaced: the save dialog answers chosen and notes the suggested name in offered, background
// work runs at once, and work for the main thread waits in later until call() runs it.
class SaveFileCommand : public ::testing::Test {
protected:
    SaveFileCommand()
    {
        // The test's name keeps the folders of these cases apart.
        folder = std::filesystem::temp_directory_path() / ("tovik-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // With an empty path this is scheme, host and port without a final slash; the cases append
        // their own paths.
        origin = server.url("");
        files::addSaveFileCommand(dispatcher, origin,
            files::SaveFileRuntime {
                [this](const std::string& suggested) {
                    offered.push_back(suggested);
                    // Empty stands for a cancelled dialog.
                    return chosen;
                },
                files::downloadTo,
                [](std::function<void()> work) { work(); },
                [this](std::function<void()> work) { later.push_back(std::move(work)); },
            });
    }
    ~SaveFileCommand() override { std::filesystem::remove_all(folder); }

    // Answers "ok " or "refused " with the responder's text, or "unsettled" when the command never
    // responded.
    std::string call(json arguments)
    {
        bridge::Call c { "save_file", arguments.dump(), key.hex(), "main", "http://tovik.localhost" };
        std::string outcome = "unsettled";
        // The responder writes to a local by reference, so the command has to settle before call()
        // returns; inline background work and the loop below see to that.
        dispatcher.dispatch(c, bridge::Responder([&outcome](bool ok, std::string text) { outcome = (ok ? "ok " : "refused ") + text; }));
        // The main thread's queue, as the program's event loop would run it.
        while (!later.empty()) {
            // Taken out of the list before it runs, because the work may itself append to later
            // and move the vector's elements.
            auto work = std::move(later.front());
            later.erase(later.begin());
            work();
        }
        return outcome;
    }

    tovik::testing::LocalHttpServer server;
    std::string origin;
    std::filesystem::path folder;
    std::optional<std::filesystem::path> chosen;
    std::vector<std::string> offered;
    std::vector<std::function<void()>> later;
    // Declared before dispatcher, which is built from it; call() sends the same key in hex with
    // each call.
    bridge::CallKey key { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } };
    bridge::CommandDispatcher dispatcher { key };
};

TEST_F(SaveFileCommand, WritesTheAttachmentWhereTheUserChoseAndNowhereElse)
{
    const std::string bytes("%PDF-1.4\n\0\xff binary", 20);
    // The server matches the path with its query, so this answer is found only if the download
    // keeps "?access=t".
    server.answer("/api/attachments/a1?access=t", { 200, bytes, {} });
    chosen = folder / "план поездки.pdf";

    const std::string outcome = call({ { "url", origin + "/api/attachments/a1?access=t" }, { "name", "../../план поездки.pdf" } });

    EXPECT_EQ(outcome, "ok " + json({ { "path", chosen->string() } }).dump());
    EXPECT_EQ(offered, (std::vector<std::string> { "план поездки.pdf" })) << "only the name is offered, never a path";
    EXPECT_EQ(contents(*chosen), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1) << "no partial file left";
}

TEST_F(SaveFileCommand, ACancelledDialogWritesNothingAndAFailedDownloadLeavesNothing)
{
    chosen.reset();
    // Cancelling is a success with null, not a refusal.
    EXPECT_EQ(call({ { "url", origin + "/api/attachments/a1" }, { "name", "x" } }), "ok null");
    EXPECT_TRUE(server.requests().empty()) << "nothing is fetched without a place to put it";

    server.answer("/api/attachments/gone", { 404, R"({"code":"ATTACHMENT_NOT_FOUND"})", {} });
    chosen = folder / "x.bin";
    EXPECT_EQ(call({ { "url", origin + "/api/attachments/gone" }, { "name", "x.bin" } }), "refused save_file: the service answered 404");
    // Neither the error's body nor a partial file may stay behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(SaveFileCommand, RefusesEverythingButTheServicesAttachments)
{
    chosen = folder / "x";
    // Another host, another path of the service, and paths that leave the attachments through dot
    // segments, plain or percent-encoded.
    for (const std::string& url : { std::string("https://elsewhere.example/api/attachments/a1"), origin + "/api/friends",
             origin + "/api/attachments/../friends", origin + "/api/attachments/a1/../../x", origin + "/api/attachments/%2e%2e" }) {
        EXPECT_EQ(call({ { "url", url }, { "name", "x" } }), "refused save_file: only the service's attachments are saved") << url;
    }
    EXPECT_TRUE(offered.empty()) << "no dialog for a refused address";
    // Without an address the call is refused too; only the start of the text is checked, so the
    // wording is left open.
    EXPECT_EQ(call({ { "name", "x" } }).rfind("refused ", 0), 0u);
}

TEST(SuggestedFileName, KeepsTheLastSegmentWithoutWhatSystemsReadAsPaths)
{
    // A backslash separates segments on every system, and reserved signs and control characters
    // are dropped: "a<b>:c|?*.txt" becomes "abc.txt". Dots and spaces at the end go as well, and a
    // name with nothing left becomes "файл".
    for (const auto& [given, offered] : std::vector<std::pair<std::string, std::string>> {
             { "фото.jpg", "фото.jpg" }, { "../../x", "x" }, { "C:\\Windows\\evil.exe", "evil.exe" }, { "a<b>:c|?*.txt", "abc.txt" },
             { "..", "файл" }, { "", "файл" }, { "name. ", "name" }, { std::string("a\nb\x01.txt"), "ab.txt" } })
        EXPECT_EQ(files::suggestedFileName(given), offered) << given;
}

}
