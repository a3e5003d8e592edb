/*
 * Builds what a person sees of attachments: picture buttons and file cards in a message, cards for
 * uploads still in the tray, and the full-size picture viewer. A picture button puts its id into
 * the shared PictureViewing, and the viewer follows that id, looking the picture up in the list it
 * is given. Addresses need the token of attachmentAccess(), so pictures get their src once it
 * comes and saving waits for it. Views read fields with get() where they should update and with
 * peek() or untrack() inside event handlers.
 */
#include "attachments/AttachmentViews.h"

#include "attachments/AttachmentAccess.h"
#include "attachments/AttachmentIcons.h"
#include "dom/Builder.h"
#include "keyboard/EscapeLayers.h"
#include "look/IconButton.h"
#include "look/LookIcons.h"
#include "look/ModalDialog.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tovik {

using dom::el;
using dom::El;
using dom::Event;
using dom::Node;

// Fits a picture into a square of pictureBoxEdge, keeping its proportions and never enlarging it,
// since the scale stops at 1. With an edge of 320, a 1600 by 1200 picture gets min(1, 0.2, 0.27) =
// 0.2 and a box of 320 by 240. The lower bound of 1 matters for very long pictures: 5000 by 5
// would otherwise round to a height of 0.
PictureBox pictureBox(int width, int height)
{
    // Without usable dimensions there is no proportion to keep, and the division below would fail;
    // the full square stands in.
    if (width <= 0 || height <= 0)
        return { pictureBoxEdge, pictureBoxEdge };
    const double scale = std::min({ 1.0, double(pictureBoxEdge) / width, double(pictureBoxEdge) / height });
    return { std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale))) };
}

// Writes a size in units of 1024, rounded to the nearest: 1536 bytes give (1536 + 512) / 1024 = 2
// КБ. Negative sizes show as 0.
std::string fileSizeText(std::int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(std::max<std::int64_t>(bytes, 0)) + " Б";
    if (bytes < 1024 * 1024)
        return std::to_string((bytes + 512) / 1024) + " КБ";
    // One decimal, written with a comma as Russian writes it.
    const std::int64_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
    // A whole number of megabytes is written without a decimal. For example 2500000 bytes make 24
    // tenths and read "2,4 МБ", while 1048576 bytes make 10 tenths and read "1 МБ".
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0)
        text += "," + std::to_string(tenths % 10);
    return text + " МБ";
}

void saveAttachment(const Attachment& attachment)
{
    // The attachment is captured by value because the callback may run much later, when the token
    // comes and the view that asked may be gone. If the signed-in period ends first, the save is
    // dropped with the queue.
    attachmentAccess().withToken([attachment](const std::string& token) {
        HostBridge& host = platform().hostBridge;
        if (host.present()) {
            // The host asks where to put it and writes it there; its answer needs nothing from here.
            host.invoke("save_file", { { "url", AttachmentAccess::originalAddress(attachment, token) }, { "name", attachment.name } });
            return;
        }
        platform().files.download(AttachmentAccess::downloadAddress(attachment, token), attachment.name);
    });
}

void PictureViewing::open(const std::string& id, Node opener)
{
    // Stored before the id is set, so that a close() set off by the change already finds the
    // opener.
    m_opener = std::move(opener);
    attachmentId.set(id);
}

void PictureViewing::close()
{
    // Closing twice does nothing the second time, so focus is not pulled back to the opener again.
    if (!attachmentId.peek())
        return;
    attachmentId.set(std::nullopt);
    // Gives up the hold on the button before focusing it, so no node is kept here between
    // viewings.
    Node opener = std::exchange(m_opener, Node {});
    if (opener)
        opener.focus();
}

PictureViewing& pictureViewing()
{
    static PictureViewing instance;
    return instance;
}

namespace {

// The picture's src once a token is held; fixed from then on, so a renewed token does not load
// pictures already shown again.
std::function<std::optional<std::string>()> pictureAddress(Attachment attachment, bool original)
{
    // Shared rather than held by value: copies of the returned function then all keep to the one
    // address chosen first.
    auto fixed = std::make_shared<std::optional<std::string>>();
    return [attachment = std::move(attachment), original, fixed]() -> std::optional<std::string> {
        // Returning before the token is read is what ends the dependency on it; a later token then
        // has nothing to update here.
        if (*fixed)
            return *fixed;
        const std::optional<std::string>& token = attachmentAccess().token.get();
        if (token)
            *fixed = original ? AttachmentAccess::originalAddress(attachment, *token) : AttachmentAccess::thumbnailAddress(attachment, *token);
        return *fixed;
    };
}

// The attachment must have both width and height, as they are dereferenced unchecked;
// messageAttachments calls this only when isPicture() is true. The box is sized in advance so that
// the picture's arrival does not shift the messages around it.
Node pictureButton(const Attachment& attachment)
{
    PictureBox box = pictureBox(*attachment.width, *attachment.height);
    const std::string width = std::to_string(box.width) + "px";
    const std::string height = std::to_string(box.height) + "px";
    El image = el("img")
                   .cls("attachment-picture-image")
                   .attr("alt", attachment.name)
                   .attr("width", std::to_string(box.width))
                   .attr("height", std::to_string(box.height))
                   .attr("draggable", "false")
                   .bindAttr("src", pictureAddress(attachment, false));
    El button = el("button")
                    .cls("attachment-picture")
                    .attr("type", "button")
                    .attr("aria-label", "Открыть картинку " + attachment.name)
                    .style("width", width)
                    .style("height", height)
                    .child(image);
    // The listener goes with the view, and with it this hold on its own button.
    button.onClick([id = attachment.id, node = button.node()] { pictureViewing().open(id, node); });
    return button;
}

// The click handler keeps its own copy of the attachment, so it does not depend on the list the
// card was built from.
Node fileCard(const Attachment& attachment)
{
    return el("button")
        .cls("attachment-file")
        .attr("type", "button")
        .attr("title", "Сохранить")
        .child(el("span").cls("attachment-file-icon").child(fileIcon(20)))
        // Its name is what it shows, said as what pressing does: the words a person reads on it
        // are the words a voice control calls it by.
        .child(el("span")
                   .cls("attachment-file-text")
                   .child(el("span").cls("visually-hidden").text("Сохранить файл "))
                   .child(el("span").cls("attachment-file-name").text(attachment.name))
                   .child(el("span").cls("attachment-file-size").text(fileSizeText(attachment.size))))
        .onClick([attachment] { saveAttachment(attachment); });
}

// Gives the line under the file name: progress while uploading, the error after a failure, and the
// plain size once uploaded.
std::string cardStatus(const PendingUpload& upload)
{
    switch (upload.state) {
    case PendingUpload::State::Uploading: {
        // An empty file would divide by zero and so shows 0, and the cap holds the figure at 100
        // if more bytes are counted than the file has. With 150 of 200 bytes sent it is 75.
        const std::int64_t percent = upload.file.size > 0 ? std::min<std::int64_t>(100, upload.sent * 100 / upload.file.size) : 0;
        return "Загрузка " + std::to_string(percent) + " %";
    }
    case PendingUpload::State::Failed:
        return upload.error;
    case PendingUpload::State::Uploaded:
        break;
    }
    return fileSizeText(upload.file.size);
}

// Decides by the declared type alone whether a card shows a preview or the file icon.
bool looksLikePicture(const LocalFile& file)
{
    return file.type == "image/png" || file.type == "image/jpeg" || file.type == "image/gif" || file.type == "image/webp";
}

// Name, key and preview are taken once from the first value, while state and progress are bound to
// `item` and follow it. The bindings hold `item` by reference, so the field must live as long as
// the card. The buttons name the upload by key, which stays right when other uploads are added or
// removed.
Node uploadCard(UploadTray& tray, const Field<PendingUpload>& item)
{
    const PendingUpload& first = item.peek();
    const std::uint32_t key = first.key;
    El preview = el("span").cls("upload-card-preview");
    if (looksLikePicture(first.file))
        preview.child(el("img").attr("alt", "").attr("src", platform().files.previewAddress(first.file.id)));
    else
        preview.child(fileIcon(20));
    El card = el("div")
                  .cls("upload-card")
                  .attr("role", "group")
                  .attr("aria-label", first.file.name)
                  .bindClass("is-failed", [&item] { return item.get().state == PendingUpload::State::Failed; })
                  .child(preview)
                  .child(el("span")
                             .cls("upload-card-text")
                             .child(el("span").cls("upload-card-name").attr("title", first.file.name).text(first.file.name))
                             .child(el("span").cls("upload-card-status").bindText([&item] { return cardStatus(item.get()); })));
    // The bar exists only while the upload runs. Its width uses the same sum as cardStatus, so the
    // two must change together, but without the space before the percent sign, which CSS would
    // reject.
    card.child(el("span").cls("upload-card-progress").show([&item] { return item.get().state == PendingUpload::State::Uploading; }, [&item] {
        return Node(el("span").cls("upload-card-bar").bindStyle("width", [&item] {
            const PendingUpload& u = item.get();
            const std::int64_t percent = u.file.size > 0 ? std::min<std::int64_t>(100, u.sent * 100 / u.file.size) : 0;
            return std::to_string(percent) + "%";
        }));
    }));
    // Offered only after a failure, unlike the remove button below, which is there in every state.
    card.show([&item] { return item.get().state == PendingUpload::State::Failed; }, [&tray, key] {
        return Node(el("button")
                        .cls("upload-card-button")
                        .attr("type", "button")
                        .attr("title", "Повторить")
                        .attr("aria-label", "Повторить загрузку")
                        .child(el("span").text("Повторить"))
                        .onClick([&tray, key] { tray.retry(key); }));
    });
    card.child(iconButton("Убрать", crossIcon(12))
                   .cls("upload-card-remove")
                   .attr("aria-label", "Убрать файл " + first.file.name)
                   .onClick([&tray, key] { tray.remove(key); }));
    return card;
}

}

// Shows the uploads of the channel now open, or none when no channel is. Cards are matched by
// upload key, so progress reaches an existing card through its field.
Node uploadCards(UploadTray& tray, std::function<std::optional<std::string>()> channelId)
{
    return el("div")
        .cls("upload-cards")
        .bindClass("is-empty", [&tray, channelId] {
            std::optional<std::string> open = channelId();
            return !open || tray.of(*open).empty();
        })
        .keyedList([&tray, channelId] {
            std::optional<std::string> open = channelId();
            return open ? tray.of(*open) : std::vector<PendingUpload> {};
        },
            [](const PendingUpload& u) { return u.key; }, [&tray](const Field<PendingUpload>& item) { return uploadCard(tray, item); });
}

Node messageAttachments(const std::vector<Attachment>& attachments)
{
    // Starts the token request that the picture addresses wait for. Repeating it for every message
    // costs nothing, because begin() returns when a token is held or on its way.
    attachmentAccess().begin();
    El pictures = el("div").cls("attachment-pictures");
    El files = el("div").cls("attachment-files");
    bool anyPicture = false;
    bool anyFile = false;
    // Splits the attachments into pictures and files, each group in its original order. A file
    // followed by two pictures is therefore shown as the two pictures and then the file.
    for (const Attachment& attachment : attachments) {
        if (attachment.isPicture()) {
            anyPicture = true;
            pictures.child(pictureButton(attachment));
        } else {
            anyFile = true;
            files.child(fileCard(attachment));
        }
    }
    El box = el("div").cls("message-attachments");
    // An empty group is left out altogether, so no empty container takes part in the layout.
    if (anyPicture)
        box.child(pictures);
    if (anyFile)
        box.child(files);
    return box;
}

// The picture shown is remembered by id, not by index, so it stays the same one when the list
// around it grows or shrinks. If it leaves the list, the stage empties, the counter goes blank and
// both arrows are disabled.
Node pictureViewer(std::function<std::vector<Attachment>()> pictures)
{
    PictureViewing& viewing = pictureViewing();
    attachmentAccess().begin();
    // Reads the id and the list with tracking, so whatever is bound to it updates when either
    // changes.
    auto current = [pictures, &viewing]() -> std::optional<Attachment> {
        const std::optional<std::string>& id = viewing.attachmentId.get();
        if (!id)
            return std::nullopt;
        for (const Attachment& a : pictures()) {
            if (a.id == *id)
                return a;
        }
        return std::nullopt;
    };
    // Moves `step` pictures on, not past either end.
    auto move = [pictures, &viewing](int step) {
        // Runs from key presses and clicks, where nothing should subscribe, hence untrack and
        // peek.
        std::vector<Attachment> all = untrack(pictures);
        const std::optional<std::string>& id = viewing.attachmentId.peek();
        auto it = std::find_if(all.begin(), all.end(), [&](const Attachment& a) { return id && a.id == *id; });
        if (it == all.end())
            return;
        // With three pictures and the last one shown, 2 + 1 = 3 is not below the size and the step
        // is ignored; from the first one, 0 - 1 is stopped by the lower bound. The id is set
        // directly, not through open(), so closing still returns focus to the button first
        // pressed.
        const auto at = (it - all.begin()) + step;
        if (at >= 0 && at < static_cast<std::ptrdiff_t>(all.size()))
            viewing.attachmentId.set(all[static_cast<std::size_t>(at)].id);
    };
    // Gives the zero-based place of the shown picture, or -1 when it is not in the list, together
    // with the number of pictures.
    auto position = [pictures, &viewing]() -> std::pair<std::ptrdiff_t, std::ptrdiff_t> {
        std::vector<Attachment> all = pictures();
        const std::optional<std::string>& id = viewing.attachmentId.get();
        auto it = std::find_if(all.begin(), all.end(), [&](const Attachment& a) { return id && a.id == *id; });
        return { it == all.end() ? -1 : it - all.begin(), static_cast<std::ptrdiff_t>(all.size()) };
    };

    // Escape closes the viewer as it closes the other layers: the one opened last.
    closeOnEscape([&viewing] { viewing.close(); });
    // Listens on the window so that the arrows work wherever the focus is; preventDefault keeps
    // the same key from scrolling as well.
    dom::onWindow("keydown", [move](Event& event) {
        if (event.key == "ArrowRight") {
            event.preventDefault();
            move(1);
        } else if (event.key == "ArrowLeft") {
            event.preventDefault();
            move(-1);
        }
    });

    Node closeButton;
    El stage = el("div").cls("picture-viewer-stage");
    // The id decides which picture is on the stage. The builder reads the picture untracked, as it
    // needs only the name and address of that moment and the id already drives the replacement.
    stage.choose([current] { auto a = current(); return a ? a->id : std::string(); }, [current](const std::string& id) -> Node {
        std::optional<Attachment> a = untrack(current);
        if (id.empty() || !a)
            return {};
        return el("img")
            .cls("picture-viewer-image")
            .attr("alt", a->name)
            .bindAttr("src", pictureAddress(*a, true))
            .on("click", [](Event& event) { event.stopPropagation(); });
    });

    auto arrow = [move, position](bool right) {
        return el("button")
            .cls(right ? "picture-viewer-arrow is-next" : "picture-viewer-arrow is-previous")
            .attr("type", "button")
            .attr("title", right ? "Следующая" : "Предыдущая")
            .attr("aria-label", right ? "Следующая картинка" : "Предыдущая картинка")
            .bindDisabled([position, right] {
                // Both arrows are disabled at -1. With three pictures the right one is disabled at
                // 2, since 2 + 1 >= 3, and the left one at 0.
                auto [at, count] = position();
                return right ? at < 0 || at + 1 >= count : at <= 0;
            })
            .child(chevronIcon(22, right))
            .on("click", [move, right](Event& event) {
                event.stopPropagation();
                move(right ? 1 : -1);
            });
    };

    // The root closes the viewer on any click that reaches it. The bar, the picture and the arrows
    // therefore stop their clicks from rising further; without that, saving or paging would also
    // close the viewer.
    El bar = el("div")
                 .cls("picture-viewer-bar")
                 .on("click", [](Event& event) { event.stopPropagation(); })
                 .child(el("span").cls("picture-viewer-name").bindText([current] {
                     auto a = current();
                     return a ? a->name : std::string();
                 }))
                 .child(el("span").cls("picture-viewer-count").bindText([position] {
                     // The place is counted from one for the reader: index 1 of 3 reads "2 из 3".
                     auto [at, count] = position();
                     return at < 0 ? std::string() : std::to_string(at + 1) + " из " + std::to_string(count);
                 }))
                 .child(el("button")
                            .cls("picture-viewer-button")
                            .attr("type", "button")
                            .attr("title", "Сохранить")
                            .attr("aria-label", "Сохранить оригинал")
                            .child(downloadIcon(18))
                            .onClick([current] {
                                // The picture is looked up at the moment of the click, so the one
                                // now shown is saved, not the one the viewer was opened with.
                                if (auto a = untrack(current))
                                    saveAttachment(*a);
                            }))
                 .child(el("button")
                            .cls("picture-viewer-button")
                            .attr("type", "button")
                            .attr("title", "Закрыть")
                            .attr("aria-label", "Закрыть")
                            .ref(closeButton)
                            .child(crossIcon(18))
                            .onClick([&viewing] { viewing.close(); }));

    El root = modalDialog("Просмотр картинки")
                  .cls("picture-viewer")
                  .child(bar)
                  .child(arrow(false))
                  .child(stage)
                  .child(arrow(true))
                  .onClick([&viewing] { viewing.close(); });
    // Has to follow the building of the bar, where ref() fills closeButton. Focus then starts
    // inside the dialog, on the control that leaves it.
    closeButton.setAutofocus(true);
    return root;
}

}
