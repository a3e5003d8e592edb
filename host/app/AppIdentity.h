#pragma once

#include "app/ProgramVersion.h"

#include <string_view>

namespace tovik::app {

// Compiled-in identity; nothing of it is read from files at run time.
inline constexpr std::string_view kProductName = "Tovik";
inline constexpr std::string_view kVersion = TOVIK_PROGRAM_VERSION;
inline constexpr std::string_view kAppIdentifier = "com.tovik.app";

// The interface's fixed origin. Plain http under ".localhost" with no port, so the origin (and with
// it local storage) stays the same whichever loopback port serves it.
inline constexpr std::string_view kAppHost = "tovik.localhost";
inline constexpr std::string_view kAppOrigin = "http://tovik.localhost";

inline constexpr std::string_view kMainWindowLabel = "main";

}
