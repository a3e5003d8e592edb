/*
 * Builds the icons from SVG path data through one helper, which adds a path element per string to
 * an empty line-icon frame. Each public function supplies its shapes and passes `size` through;
 * the path coordinates stay the same at every size. Nothing is kept between calls.
 */
#include "voice/VoiceIcons.h"

#include "dom/Builder.h"
#include "look/IconShapes.h"
#include "look/LineIcon.h"

#include <initializer_list>
#include <string>

namespace tovik {

using dom::El;

namespace {

dom::Node icon(int size, std::initializer_list<const char*> paths)
{
    El frame = lineIcon(size, {});
    for (const char* d : paths)
        frame.child(iconPath(d));
    return frame;
}

// One path split over three literals, which the language joins without a separator. Each
// continuation starts with a command letter, so no two numbers run together.
const char* const handset = "M22 16.92v3a2 2 0 0 1-2.18 2 19.79 19.79 0 0 1-8.63-3.07 19.5 19.5 0 0 1-6-6 19.79 19.79 0 0 1-3.07-8.67"
                            "A2 2 0 0 1 4.11 2h3a2 2 0 0 1 2 1.72 12.84 12.84 0 0 0 .7 2.81 2 2 0 0 1-.45 2.11L8.09 9.91a16 16 0 0 0 6 6"
                            "l1.27-1.27a2 2 0 0 1 2.11-.45 12.84 12.84 0 0 0 2.81.7A2 2 0 0 1 22 16.92z";

}

dom::Node voiceLoaderIcon(int size)
{
    // An open arc from (21, 12) to (14.781, 3.44): the gap is what makes its rotation visible.
    return icon(size, { "M21 12a9 9 0 1 1-6.219-8.56" });
}

dom::Node voiceSpeakerIcon(int size)
{
    return icon(size, { "M11 5 6 9H2v6h4l5 4V5z", "M15.54 8.46a5 5 0 0 1 0 7.07", "M19.07 4.93a10 10 0 0 1 0 14.14" });
}

dom::Node handsetIcon(int size)
{
    return icon(size, { handset });
}

dom::Node phoneOffIcon(int size)
{
    // The first three literals join into one path; the comma before the last makes the slash, (22,
    // 2) to (2, 22), a path of its own.
    return icon(size, { "M10.68 13.31a16 16 0 0 0 3.41 2.6l1.27-1.27a2 2 0 0 1 2.11-.45 12.84 12.84 0 0 0 2.81.7 2 2 0 0 1 1.72 2v3"
                        "a2 2 0 0 1-2.18 2 19.79 19.79 0 0 1-8.63-3.07 19.42 19.42 0 0 1-3.33-2.67m-2.67-3.34a19.79 19.79 0 0 1-3.07-8.63"
                        "A2 2 0 0 1 4.11 2h3a2 2 0 0 1 2 1.72 12.84 12.84 0 0 0 .7 2.81 2 2 0 0 1-.45 2.11L8.09 9.91",
                        "M22 2 2 22" });
}

dom::Node microphoneIcon(int size)
{
    return icon(size, { "M12 2a3 3 0 0 0-3 3v7a3 3 0 0 0 6 0V5a3 3 0 0 0-3-3Z", "M19 10v2a7 7 0 0 1-14 0v-2", "M12 19v3" });
}

dom::Node microphoneOffIcon(int size)
{
    // A leading lower-case `m` counts as absolute, but the pair after it is a relative line: the
    // slash runs from (2, 2) to (22, 22).
    return icon(size, { "m2 2 20 20", "M18.89 13.23A7.12 7.12 0 0 0 19 12v-2", "M5 10v2a7 7 0 0 0 12 5",
                          "M15 9.34V5a3 3 0 0 0-5.68-1.33", "M9 9v3a3 3 0 0 0 5.12 2.12", "M12 19v3" });
}

dom::Node headphonesIcon(int size)
{
    return icon(size, { "M3 14h3a2 2 0 0 1 2 2v3a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-7a9 9 0 0 1 18 0v7a2 2 0 0 1-2 2h-1a2 2 0 0 1-2-2v-3a2 2 0 0 1 2-2h3" });
}

dom::Node headphonesOffIcon(int size)
{
    return icon(size, { "M21 14h-1.343", "M9.128 3.47A9 9 0 0 1 21 12v3.343", "m2 2 20 20", "M20.414 20.414A2 2 0 0 1 19 21h-1a2 2 0 0 1-2-2v-3",
                          "M3 14h3a2 2 0 0 1 2 2v3a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-7a9 9 0 0 1 2.636-6.364" });
}

}
