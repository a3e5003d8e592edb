/*
 * Each icon is a fixed list of shapes handed to lineIcon with the asked size; the coordinates do
 * not depend on that size, so shapes that touch have to be moved together.
 */
#include "chat/ChatIcons.h"

#include "dom/Builder.h"
#include "look/IconShapes.h"
#include "look/LineIcon.h"

namespace tovik {

dom::Node phoneIcon(int size)
{
    return lineIcon(size, { iconPath("M22 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 2.1 4.2 "
                             "2 2 0 0 1 4.1 2h3a2 2 0 0 1 2 1.7c.1 1 .4 1.9.7 2.8a2 2 0 0 1-.5 2.1L8 9.9a16 16 0 0 0 6 6"
                             "l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.8.7a2 2 0 0 1 1.7 2z") });
}

dom::Node videoCameraIcon(int size)
{
    // The body ends at x = 2 + 14 = 16, where the lens starts and ends, so the lens outline is
    // left open there.
    return lineIcon(size, { iconPath("M16 10l5.2-3a.5.5 0 0 1 .8.4v9.2a.5.5 0 0 1-.8.4L16 14"),
                          iconRect("2", "6", "14", "12", "2") });
}

dom::Node screenShareIcon(int size)
{
    return lineIcon(size, { iconPath("M15 3h6v6"), iconPath("M21 3l-7 7"), iconPath("M9 21H3v-6"), iconPath("M3 21l7-7") });
}

dom::Node moreIcon(int size)
{
    return lineIcon(size, { iconDot("5", "12"), iconDot("12", "12"), iconDot("19", "12") });
}

dom::Node smileyIcon(int size)
{
    // The eyes are strokes 0.01 long: only the line's caps can make them show as dots.
    return lineIcon(size, { iconCircle("12", "12", "10"), iconPath("M8 14s1.5 2 4 2 4-2 4-2"), iconPath("M9 9h.01"), iconPath("M15 9h.01") });
}

dom::Node paperPlaneIcon(int size)
{
    // The fold ends in the outline's notch: x = 22 - 7 - 4 = 11, y = 2 + 20 - 9 = 13.
    return lineIcon(size, { iconPath("M22 2L11 13"), iconPath("M22 2l-7 20-4-9-9-4z") });
}

dom::Node alertCircleIcon(int size)
{
    return lineIcon(size, { iconCircle("12", "12", "10"), iconPath("M12 8v4"), iconPath("M12 16h.01") });
}

dom::Node clockIcon(int size)
{
    return lineIcon(size, { iconCircle("12", "12", "9"), iconPath("M12 7v5l3 2") });
}

dom::Node retryIcon(int size)
{
    // The arc's tail ends at 3,8, the arrowhead's corner (3 + 5 down).
    return lineIcon(size, { iconPath("M3 12a9 9 0 1 0 3-6.7L3 8"), iconPath("M3 3v5h5") });
}

dom::Node wasteBinIcon(int size)
{
    return lineIcon(size, { iconPath("M3 6h18"), iconPath("M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6"), iconPath("M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2"),
                          iconPath("M10 11v6"), iconPath("M14 11v6") });
}

dom::Node arrowUpIcon(int size)
{
    return lineIcon(size, { iconPath("M12 19V5"), iconPath("M5 12l7-7 7 7") });
}

dom::Node replyIcon(int size)
{
    // The head's tip (9 - 5, 17 - 5) is 4,12, where the shaft ends.
    return lineIcon(size, { iconPath("M9 17l-5-5 5-5"), iconPath("M20 18v-2a4 4 0 0 0-4-4H4") });
}

dom::Node pencilIcon(int size)
{
    return lineIcon(size, { iconPath("M17 3a2.8 2.8 0 0 1 4 4L7.5 20.5 2 22l1.5-5.5Z") });
}

}
