/*
 * Drives attachments through a rendered conversation, from choosing, pasting or dropping files to
 * sending, viewing and saving them. Each test opens the conversation, dispatches events at the
 * in-memory document and then plays the server by answering pending requests one at a time, so the
 * states between two answers can be checked as well. Pictures and saves depend on an access token
 * that is requested separately, which is why several checks stand on both sides of that answer.
 */
#include "attachments/AttachmentAccess.h"
#include "attachments/AttachmentViews.h"
#include "attachments/UploadTray.h"
#include "chat/tests/ViewFixture.h"

namespace tovik {
namespace {

class AttachmentsInConversationTest : public ViewFixture {
protected:
    // The tray, the viewer and the access token are reached through global accessors and would
    // carry over into the next test, so each is reset here. The view goes first, so that it is no
    // longer there to react while they are emptied.
    ~AttachmentsInConversationTest() override
    {
        view.reset();
        uploadTray().clear();
        pictureViewing().close();
        attachmentAccess().end();
    }

    // Answers the pending request to the address ending in `suffix`.
    void answer(const std::string& suffix, int status, const std::string& body)
    {
        auto& pending = fake.http.pending;
        // Takes the first match only, so two uploads pending to the same address need two calls,
        // one answer each.
        auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& e) {
            const std::string& url = e->request.url;
            return url.size() >= suffix.size() && url.compare(url.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
        ASSERT_NE(it, pending.end()) << "nothing pending to " << suffix;
        // The exchange is copied out and erased before it responds, because handling the answer
        // may start another request and change the list, which would leave the iterator invalid.
        auto exchange = *it;
        pending.erase(it);
        exchange->respond(status, body);
    }

    // Files handed over as the file field's "change" does.
    void choose(std::vector<LocalFile> files)
    {
        dom::Event event;
        event.type = "change";
        event.files = std::move(files);
        doc.dispatch(doc.getByClass("composer-file-input"), event);
    }

    static json picture(const std::string& id, int width, int height)
    {
        return { { "id", id }, { "name", id + ".jpg" }, { "type", "image/jpeg" }, { "size", 5000 }, { "width", width }, { "height", height } };
    }
};

TEST_F(AttachmentsInConversationTest, ChosenFilesUploadAsCardsAndGoWithTheMessageOnceAllAreUp)
{
    openWithBoris();
    choose({ fake.files.hold("море.jpg", "image/jpeg", 5000), fake.files.hold("план.pdf", "application/pdf", 900) });
    EXPECT_EQ(doc.allByClass("upload-card").size(), 2u);
    Node send = doc.getByRole("button", "Отправить");

    answer("/channels/dm/attachments", 201, picture("a1", 1600, 1200).dump());
    EXPECT_TRUE(MemoryDocument::isDisabled(send)) << "one upload is still going";
    // Enter takes a different path from the button, so a disabled button alone would not prove
    // that the message is held back.
    doc.pressKey(field(), "Enter");
    EXPECT_TRUE(sentEvents("message:send").empty()) << "nothing goes before every upload is done";

    // A file that is not a picture comes with null dimensions, and reading the answer must accept
    // them.
    json pdf = { { "id", "a2" }, { "name", "план.pdf" }, { "type", "application/pdf" }, { "size", 900 }, { "width", nullptr }, { "height", nullptr } };
    answer("/channels/dm/attachments", 201, pdf.dump());
    EXPECT_FALSE(MemoryDocument::isDisabled(send)) << "files alone may go, without text";
    doc.pressKey(field(), "Enter");

    auto [ackId, payload] = lastSend();
    EXPECT_EQ(payload["content"], "");
    EXPECT_EQ(payload["attachmentIds"], json::array({ "a1", "a2" }));
    EXPECT_TRUE(doc.allByClass("upload-card").empty()) << "the cards went with the message";
    // The picture keeps its place at its size before anything of it has loaded.
    Node box = doc.getByRole("button", "Открыть картинку a1.jpg");
    // The longer side is brought down to 320: 1600 by 1200 is scaled by 0.2, giving 320 by 240.
    EXPECT_EQ(MemoryDocument::style(box, "width"), "320px");
    EXPECT_EQ(MemoryDocument::style(box, "height"), "240px");
    // rfind with position 0 tests for a prefix; the text goes on after the name, so a full
    // comparison would fail.
    EXPECT_EQ(MemoryDocument::textOf(doc.getByClass("attachment-file")).rfind("Сохранить файл план.pdf", 0), 0u);
}

TEST_F(AttachmentsInConversationTest, PicturesLoadOnceTheAccessTokenComesAndOpenInTheViewer)
{
    json first = messageJson("m1", "dm", boris, "смотри");
    first["attachments"] = json::array({ picture("p1", 300, 600), picture("p2", 800, 400) });
    openWithBoris(json::array({ first }));

    Node opener = doc.getByRole("button", "Открыть картинку p1.jpg");
    // The image node is held from before the token arrives, so the later check also proves that
    // this same node receives its address rather than being replaced.
    Node image = MemoryDocument::children(opener).at(0);
    EXPECT_FALSE(MemoryDocument::attribute(image, "src")) << "no address before the token";
    answer("/attachments/access", 200, R"({"token":"tok","expiresAt":"2030-01-01T00:00:00.000Z"})");
    EXPECT_EQ(MemoryDocument::attribute(image, "src"), apiBaseUrl() + "/attachments/p1/thumbnail?access=tok");
    // For a tall picture the height is the limit: 300 by 600 is scaled by 320/600, giving 160 by
    // 320.
    EXPECT_EQ(MemoryDocument::style(opener, "width"), "160px");
    EXPECT_EQ(MemoryDocument::style(opener, "height"), "320px");

    doc.click(opener);
    Node viewer = doc.getByRole("dialog", "Просмотр картинки");
    EXPECT_EQ(MemoryDocument::attribute(viewer, "aria-modal"), "true");
    EXPECT_TRUE(doc.isFocused(doc.getByRole("button", "Закрыть"))) << "the focus moves into the viewer";
    EXPECT_TRUE(doc.findByText("1 из 2"));
    // The viewer loads the picture itself, where the conversation uses the thumbnail address.
    EXPECT_EQ(MemoryDocument::attribute(doc.getByClass("picture-viewer-image"), "src"), apiBaseUrl() + "/attachments/p1?access=tok");
    EXPECT_TRUE(MemoryDocument::isDisabled(doc.getByRole("button", "Предыдущая картинка")));

    doc.pressKey(doc.activeElement(), "ArrowRight");
    EXPECT_TRUE(doc.findByText("2 из 2"));
    EXPECT_EQ(MemoryDocument::attribute(doc.getByClass("picture-viewer-image"), "src"), apiBaseUrl() + "/attachments/p2?access=tok");

    doc.click(doc.getByRole("button", "Сохранить оригинал"));
    ASSERT_EQ(fake.files.downloads.size(), 1u) << "without the host the browser saves it";
    // The browser's save adds download=1 to the address and passes the file's name separately.
    EXPECT_EQ(fake.files.downloads[0], std::make_pair(apiBaseUrl() + "/attachments/p2?access=tok&download=1", std::string("p2.jpg")));

    doc.pressKey(doc.activeElement(), "Escape");
    EXPECT_FALSE(doc.findByRole("dialog", "Просмотр картинки"));
    EXPECT_TRUE(doc.isFocused(opener)) << "the focus goes back to the picture that opened it";
}

TEST_F(AttachmentsInConversationTest, WithTheHostAFileIsSavedThroughItsSaveDialog)
{
    fake.hostBridge.isPresent = true;
    json message = messageJson("m1", "dm", boris, "");
    // Width and height are left out altogether here, unlike the nulls of an upload's answer. The
    // size gives the label: 1258291 / 1048576 is about 1.2, shown with a decimal comma.
    message["attachments"] = json::array({ { { "id", "f1" }, { "name", "план.pdf" }, { "type", "application/pdf" }, { "size", 1258291 } } });
    openWithBoris(json::array({ message }));
    // The button's name is its texts joined without a space, hence the size directly after the
    // extension.
    Node card = doc.getByRole("button", "Сохранить файл план.pdf1,2 МБ");
    EXPECT_TRUE(doc.findByText("1,2 МБ"));

    // Pressed before the token came: the save waits for it rather than doing nothing.
    doc.click(card);
    EXPECT_TRUE(fake.hostBridge.calls.empty());
    // No expiresAt this time; the waiting save must go ahead with the token alone.
    answer("/attachments/access", 200, R"({"token":"tok"})");
    ASSERT_EQ(fake.hostBridge.calls.size(), 1u);
    EXPECT_EQ(fake.hostBridge.calls[0]->command, "save_file");
    EXPECT_EQ(fake.hostBridge.calls[0]->arguments, json({ { "url", apiBaseUrl() + "/attachments/f1?access=tok" }, { "name", "план.pdf" } }));
    EXPECT_TRUE(fake.files.downloads.empty());
}

TEST_F(AttachmentsInConversationTest, PastedAndDroppedFilesJoinTheOpenChannelsTray)
{
    openWithBoris();
    dom::Event paste;
    paste.type = "paste";
    paste.files = { fake.files.hold("снимок.png", "image/png", 10) };
    doc.dispatch(field(), paste);
    EXPECT_TRUE(paste.defaultPrevented) << "the picture does not land in the field as text";

    dom::Event over;
    over.type = "dragover";
    over.carriesFiles = true;
    // A browser delivers a drop only where the dragover was cancelled, so this step matters as
    // much as the drop itself.
    doc.dispatch(doc.getByClass("conversation"), over);
    EXPECT_TRUE(over.defaultPrevented) << "the conversation takes the drop";
    dom::Event drop;
    drop.type = "drop";
    drop.files = { fake.files.hold("отчёт.pdf", "application/pdf", 10) };
    // Aimed at the message list instead of the conversation element, yet the file must land in the
    // same tray.
    doc.dispatch(doc.getByClass("message-list"), drop);

    // Neither upload has been answered, so both files are still in the tray, under the open
    // channel's id.
    EXPECT_EQ(uploadTray().of("dm").size(), 2u);
    EXPECT_TRUE(doc.findByText("снимок.png"));
    EXPECT_TRUE(doc.findByText("отчёт.pdf"));

    dom::Event plainPaste;
    plainPaste.type = "paste";
    doc.dispatch(field(), plainPaste);
    EXPECT_FALSE(plainPaste.defaultPrevented) << "pasting text is left to the field";
}

}
}
