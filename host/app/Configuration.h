#pragma once

#include "assets/EmbeddedAsset.h"
#include "bridge/CallKey.h"

#include <string>
#include <string_view>

namespace tovik::app {

// The one window, fixed in the program.
struct WindowSettings {
    std::string_view label = "main";
    std::string_view title = "Tovik";
    int width = 1180;
    int height = 760;
    int minWidth = 940;
    int minHeight = 600;
};

// Everything the program is built from at start-up; nothing in it is read from a file.
struct Configuration {
    WindowSettings window;
    assets::AssetTable assets;
    bridge::CallKey callKey;
    std::string profileFolder;
};

// Builds the configuration; meant to run on the context thread. Throws when a part cannot be made.
Configuration buildConfiguration();

}
