/*
 * Draws the attachment icons as line icons of the size asked for, from path strings.
 */
#include "attachments/AttachmentIcons.h"

#include "look/IconShapes.h"
#include "look/LineIcon.h"

namespace tovik {

dom::Node paperClipIcon(int size)
{
    return lineIcon(size, { iconPath("M21.4 11.1 12.2 20.3a6 6 0 0 1-8.5-8.5l9.2-9.2a4 4 0 0 1 5.7 5.7l-9.2 9.2a2 2 0 0 1-2.8-2.8l8.5-8.5") });
}

dom::Node fileIcon(int size)
{
    return lineIcon(size, { iconPath("M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z"), iconPath("M14 2v6h6") });
}

dom::Node downloadIcon(int size)
{
    return lineIcon(size, { iconPath("M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"), iconPath("M7 10l5 5 5-5"), iconPath("M12 15V3") });
}

dom::Node chevronIcon(int size, bool right)
{
    // Each path is the mirror of the other: the right one runs from x 9 to its tip at 15, the left
    // one from 15 to 9.
    return lineIcon(size, { iconPath(right ? "M9 18l6-6-6-6" : "M15 18l-6-6 6-6") });
}

}
