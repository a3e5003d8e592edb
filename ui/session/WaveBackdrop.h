#pragma once

#include "dom/Node.h"

namespace tovik {

// The sign-in screen's soft two-wave drawing in the accent colour, stretched over the whole screen.
dom::Node waveBackdrop();

}
