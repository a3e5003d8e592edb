#pragma once

#include "dom/Node.h"

namespace tovik {

// The rail's 18 px line icons, drawn in the current text colour.
dom::Node friendsIcon();       // two people
dom::Node channelsIcon();      // a speech bubble
dom::Node createSpaceIcon();   // a plus
dom::Node joinByInviteIcon();  // an arrow entering a door

}
