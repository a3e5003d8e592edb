/*
 * Builds two line icons from stroke shapes through lineIcon and gives both the class "icon", so
 * one style rule reaches them.
 */
#include "look/LookIcons.h"

#include "look/IconShapes.h"
#include "look/LineIcon.h"

namespace tovik {

dom::Node crossIcon(int size)
{
    return lineIcon(size, { iconPath("M18 6L6 18M6 6l12 12") }).cls("icon");
}

dom::Node magnifierIcon(int size)
{
    return lineIcon(size, { iconCircle("11", "11", "7"), iconPath("M20 20l-3.5-3.5") })
        .cls("icon");
}

}
