#pragma once

#include "dom/Node.h"
#include "look/LookIcons.h" // the close mark

namespace tovik {

// Line icons of the voice views, drawn in the text colour (currentColor) at `size` CSS pixels.
dom::Node voiceLoaderIcon(int size);
dom::Node voiceSpeakerIcon(int size);
dom::Node handsetIcon(int size);
dom::Node phoneOffIcon(int size);
dom::Node microphoneIcon(int size);
dom::Node microphoneOffIcon(int size);
dom::Node headphonesIcon(int size);
dom::Node headphonesOffIcon(int size);

}
