#pragma once

#include "api/Records.h"
#include "attachments/UploadTray.h"
#include "base/Reactive.h"
#include "dom/Node.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// Pictures in a bubble are drawn at their thumbnail's size, kept within this square.
inline constexpr int pictureBoxEdge = 320;

struct PictureBox {
    int width { 0 };
    int height { 0 };
    bool operator==(const PictureBox&) const = default;
};
// The size a picture of `width` × `height` takes in a bubble: its aspect kept, at most
// pictureBoxEdge on each side, never enlarged, never thinner than one pixel. Known before the
// thumbnail arrives, so its place is kept and the list does not move when it does.
PictureBox pictureBox(int width, int height);

// "12 Б", "340 КБ", "1,2 МБ".
std::string fileSizeText(std::int64_t bytes);

// Saves the original: through the desktop host's save dialog (save_file) when there is one,
// otherwise as the browser saves a download.
void saveAttachment(const Attachment& attachment);

// The cards of the uploads waiting in the open channel's tray (`channelId`), above the composer:
// a preview or a file icon, the name, the size or the progress or the reason it failed, and the
// remove and retry buttons. Nothing while the tray is empty.
dom::Node uploadCards(UploadTray& tray, std::function<std::optional<std::string>()> channelId);

// Which picture the viewer shows, if any, and the control that opened it, which takes the focus
// back when the viewer closes.
class PictureViewing {
public:
    Field<std::optional<std::string>> attachmentId;

    void open(const std::string& id, dom::Node opener);
    void close();

private:
    dom::Node m_opener;
};

PictureViewing& pictureViewing();

// A message's attachments under its text: pictures at their box size (a press opens the viewer
// on that one), then the other files as cards (a press saves the file).
dom::Node messageAttachments(const std::vector<Attachment>& attachments);

// The viewer over the window while `pictureViewing()` names one of `pictures()` (the
// conversation's, in list order): the original large, the arrows and the arrow keys move between
// them, the save button saves it, Escape, the close button or a press beside the picture closes it.
dom::Node pictureViewer(std::function<std::vector<Attachment>()> pictures);

}
