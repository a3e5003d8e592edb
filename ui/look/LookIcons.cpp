#include "look/LookIcons.h"

#include "dom/Builder.h"
#include "look/LineIcon.h"


namespace tovik {

using dom::svg;

dom::Node crossIcon(int size)
{
    return lineIcon(size, { dom::svg("path").attr("d", "M18 6L6 18M6 6l12 12") }).cls("icon");
}

}
