#pragma once

#include "dom/Node.h"
#include "look/LookIcons.h" // the close mark

namespace tovik {

// The conversation's line icons, drawn in the current text colour at the given size in pixels.
dom::Node phoneIcon(int size);
dom::Node videoCameraIcon(int size);
dom::Node screenShareIcon(int size);  // two arrows pointing outward diagonally
dom::Node moreIcon(int size);         // three dots in a row
dom::Node smileyIcon(int size);
dom::Node paperPlaneIcon(int size);
dom::Node alertCircleIcon(int size);  // an exclamation mark in a circle
dom::Node retryIcon(int size);        // a circular arrow
dom::Node wasteBinIcon(int size);
dom::Node clockIcon(int size);        // a clock face showing a little after three
dom::Node arrowUpIcon(int size);
dom::Node replyIcon(int size);        // an arrow bending back to the left
dom::Node pencilIcon(int size);

}
