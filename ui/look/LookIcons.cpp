#include "look/LookIcons.h"

#include "dom/Builder.h"
#include "look/LineIcon.h"

namespace tovik {

using dom::svg;

dom::Node crossIcon(int size)
{
    return lineIcon(size, { dom::svg("path").attr("d", "M18 6L6 18M6 6l12 12") }).cls("icon");
}

dom::Node magnifierIcon(int size)
{
    return lineIcon(size, { svg("circle").attr("cx", "11").attr("cy", "11").attr("r", "7"), svg("path").attr("d", "M20 20l-3.5-3.5") })
        .cls("icon");
}

}
