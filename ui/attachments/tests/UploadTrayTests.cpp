/*
 * Runs the upload tray and its cards against a test page whose platform holds files and queues
 * HTTP requests in memory. A test adds files, then plays the server by answering the oldest
 * pending request, reporting progress or failing the connection, and checks the tray's state right
 * after. Two plain tests check the picture box and file size helpers with tables of inputs and
 * expected results.
 */
#include "api/ApiClient.h"
#include "attachments/AttachmentViews.h"
#include "attachments/UploadTray.h"
#include "dom/TestPage.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using dom::MemoryDocument;
using nlohmann::json;

// The JSON body of a successful upload answer. Passing a width makes it a JPEG record; without one
// it is a PDF whose missing sides are null.
std::string record(const std::string& id, const std::string& name, std::int64_t size, std::optional<int> w = {}, std::optional<int> h = {})
{
    return json { { "id", id }, { "name", name }, { "type", w ? "image/jpeg" : "application/pdf" }, { "size", size },
        { "width", w ? json(*w) : json(nullptr) }, { "height", h ? json(*h) : json(nullptr) } }
        .dump();
}

class UploadTrayTest : public ::testing::Test {
protected:
    // The access token set here is what the authorization header is checked against below.
    UploadTrayTest() { setTokens("access", "refresh"); }
    ~UploadTrayTest() override
    {
        // The tray is declared after the page and so is destroyed first. Closing the page here
        // ends whatever it shows while the tray it reads still exists.
        page.close();
        tray.clear();
        resetApiClient();
    }

    dom::TestPage page;
    UploadTray tray;
};

TEST_F(UploadTrayTest, UploadsAtOnceWithNameAndTypeAndReportsProgressUntilTheRecordComes)
{
    LocalFile photo = page.platform.files.hold("море и я.jpg", "image/jpeg", 2000);
    tray.add("c1", { photo });

    ASSERT_EQ(page.platform.http.pending.size(), 1u);
    // A reference into the pending request, so it is used only before respondNext answers it.
    const HttpRequest& sent = page.platform.http.pending.front()->request;
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, apiBaseUrl() + "/channels/c1/attachments");
    EXPECT_EQ(sent.fileBody, photo.id);
    EXPECT_FALSE(sent.body);
    // Gives an empty string for a header that was not sent, which fails the comparison instead of
    // stopping the test.
    auto header = [&](const std::string& name) {
        for (const auto& [n, v] : sent.headers)
            if (n == name)
                return v;
        return std::string();
    };
    EXPECT_EQ(header("content-type"), "image/jpeg");
    EXPECT_EQ(header("x-file-name"), pathSegment("море и я.jpg"));
    EXPECT_EQ(header("authorization"), "Bearer access");

    // 500 of 2000 bytes: the entry is still uploading, so it holds the message back and take must
    // return nothing and leave it in place.
    sent.onUploadProgress(500);
    EXPECT_EQ(tray.of("c1").at(0).sent, 500);
    EXPECT_TRUE(tray.holding("c1"));
    EXPECT_FALSE(tray.ready("c1"));
    EXPECT_TRUE(tray.take("c1").empty()) << "nothing goes before every upload is done";

    page.platform.http.respondNext(201, record("a1", "море и я.jpg", 2000, 640, 480));
    EXPECT_TRUE(tray.ready("c1"));
    EXPECT_FALSE(tray.holding("c1"));
    std::vector<Attachment> taken = tray.take("c1");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], (Attachment { "a1", "море и я.jpg", "image/jpeg", 2000, 640, 480 }));
    EXPECT_TRUE(tray.of("c1").empty());
    EXPECT_EQ(page.platform.files.released, std::vector<std::uint32_t> { photo.id }) << "the page lets the sent file go";
}

TEST_F(UploadTrayTest, AFailedUploadSaysWhyAndCanBeTriedAgainOrRemoved)
{
    struct Case {
        int status;
        std::string body;
        std::string shown;
    };
    // The second limit differs from the built-in 25, which shows that the number comes from the
    // answer: 10485760 / 1048576 = 10. The last code has no text of its own and falls to the
    // general one.
    const std::vector<Case> cases {
        { 413, R"({"code":"FILE_TOO_LARGE","maxBytes":26214400})", "Файл слишком большой (больше 25 МБ)" },
        { 413, R"({"code":"FILE_TOO_LARGE","maxBytes":10485760})", "Файл слишком большой (больше 10 МБ)" },
        { 400, R"({"code":"IMAGE_TOO_LARGE"})", "Картинка слишком большая" },
        { 403, R"({"code":"NOT_A_MEMBER"})", "Не удалось загрузить" },
    };
    for (const Case& c : cases) {
        tray.add("c1", { page.platform.files.hold("big.bin", "", 30 << 20) });
        page.platform.http.respondNext(c.status, c.body);
        ASSERT_EQ(tray.of("c1").size(), 1u);
        EXPECT_EQ(tray.of("c1")[0].state, PendingUpload::State::Failed);
        EXPECT_EQ(tray.of("c1")[0].error, c.shown);
        // Empties the tray so that the next case again finds its upload at index 0.
        tray.remove(tray.of("c1")[0].key);
    }

    tray.add("c1", { page.platform.files.hold("plan.pdf", "application/pdf", 10) });
    {
        // Copied out before the pop, so the request can still be failed once it has left the
        // queue. Taking it off also leaves the retry's request as the next one to answer.
        auto lost = page.platform.http.pending.front();
        page.platform.http.pending.pop_front();
        lost->failTransport();
    }
    EXPECT_EQ(tray.of("c1")[0].error, "Нет связи с сервером");
    EXPECT_TRUE(tray.holding("c1")) << "a failed upload holds the message back";
    tray.retry(tray.of("c1")[0].key);
    EXPECT_EQ(tray.of("c1")[0].state, PendingUpload::State::Uploading);
    page.platform.http.respondNext(201, record("a9", "plan.pdf", 10));
    EXPECT_TRUE(tray.ready("c1"));
}

TEST_F(UploadTrayTest, EachConversationKeepsItsOwnTrayOfAtMostTenAndTheEndOfThePeriodEmptiesThem)
{
    std::vector<LocalFile> files;
    for (int i = 0; i < 12; ++i)
        files.push_back(page.platform.files.hold("f" + std::to_string(i), "text/plain", 1));
    // All 12 go in one call: f0 to f9 fill the tray, f10 and f11 are released. The file for c2 is
    // counted separately and still fits.
    tray.add("c1", files);
    tray.add("c2", { page.platform.files.hold("other", "text/plain", 1) });
    EXPECT_EQ(tray.of("c1").size(), attachmentsPerMessage);
    EXPECT_EQ(tray.of("c2").size(), 1u);
    EXPECT_EQ(page.platform.files.released.size(), 2u) << "the files past ten are let go at once";

    tray.clear();
    EXPECT_TRUE(tray.uploads.peek().empty());
    // The 2 released earlier, the 10 of c1 and the 1 of c2.
    EXPECT_EQ(page.platform.files.released.size(), 13u);
    // Answers of the ended period change nothing.
    page.platform.http.respondNext(201, record("a1", "f0", 1));
    EXPECT_TRUE(tray.uploads.peek().empty());
}

TEST(PictureBoxTest, KeepsTheAspectWithinTheSquareAndNeverEnlarges)
{
    struct Case {
        int w, h;
        PictureBox box;
    };
    // The longer side sets the scale: 4000 to 320 is 0.08, so 3000 becomes 240. 200 × 100 already
    // fits and stays. 10 × 0.032 would be 0.32, which is raised to 1. An unknown side gives the
    // whole square.
    for (const Case& c : std::vector<Case> { { 4000, 3000, { 320, 240 } }, { 1080, 1920, { 180, 320 } }, { 200, 100, { 200, 100 } },
             { 10000, 10, { 320, 1 } }, { 0, 50, { 320, 320 } } })
        EXPECT_EQ(pictureBox(c.w, c.h), c.box) << c.w << "x" << c.h;
}

TEST(FileSizeTextTest, WritesBytesKilobytesAndMegabytesAsRussianDoes)
{
    // Units change at 1024, not 1000, so 1023 is still bytes. 1258291 / 1048576 is about 1.2,
    // written with a comma, while a whole 25 has no decimal.
    for (const auto& [bytes, text] : std::vector<std::pair<std::int64_t, std::string>> {
             { 0, "0 Б" }, { 1023, "1023 Б" }, { 1024, "1 КБ" }, { 348160, "340 КБ" }, { 1258291, "1,2 МБ" }, { 25 << 20, "25 МБ" } })
        EXPECT_EQ(fileSizeText(bytes), text);
}

TEST_F(UploadTrayTest, CardsShowPreviewProgressReasonAndRemove)
{
    // Shown while the tray is still empty, so the cards must appear through the tray's field
    // changing.
    page.show([&] { return uploadCards(tray, [] { return std::optional<std::string>("c1"); }); });
    LocalFile photo = page.platform.files.hold("кот.png", "image/png", 1000);
    tray.add("c1", { photo, page.platform.files.hold("план.pdf", "application/pdf", 2048) });
    MemoryDocument& doc = page.document;

    auto cards = doc.allByClass("upload-card");
    ASSERT_EQ(cards.size(), 2u);
    auto previews = doc.allByClass("upload-card-preview");
    ASSERT_EQ(previews.size(), 2u);
    auto shown = MemoryDocument::children(previews[0]);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(MemoryDocument::attribute(shown[0], "src"), "blob:file-" + std::to_string(photo.id)) << "a picture shows itself";
    EXPECT_EQ(MemoryDocument::tagName(MemoryDocument::children(previews[1]).at(0)), "svg") << "another file shows the file icon";
    // The photo was added first, so its request is at the front: 250 of 1000 bytes is 25 %.
    page.platform.http.pending.front()->request.onUploadProgress(250);
    EXPECT_TRUE(doc.findByText("Загрузка 25 %"));
    page.platform.http.respondNext(201, record("a1", "кот.png", 1000, 10, 10));
    EXPECT_TRUE(doc.findByText("1000 Б"));
    // The photo's request has been answered, so this refusal goes to the PDF.
    page.platform.http.respondNext(413, R"({"code":"FILE_TOO_LARGE","maxBytes":26214400})");
    EXPECT_TRUE(doc.findByText("Файл слишком большой (больше 25 МБ)"));
    doc.click(doc.getByRole("button", "Повторить загрузку"));
    // Both first requests are answered by now, so the single pending one is the retry.
    EXPECT_EQ(page.platform.http.pending.size(), 1u);

    // The button's label carries the file name, which picks the photo's card; the PDF's card is
    // the one that remains.
    doc.click(doc.getByRole("button", "Убрать файл кот.png"));
    EXPECT_EQ(doc.allByClass("upload-card").size(), 1u);
    EXPECT_FALSE(doc.findByText("кот.png"));
}

}
}
