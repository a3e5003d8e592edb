/*
 * Lower-cases the renderer string and looks for known names anywhere inside it, so version text
 * around a name does not matter.
 */
#include "graphics/SoftwareRasteriser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tovik::graphics {

bool isSoftwareRasteriser(std::string_view glRenderer)
{
    std::string lower(glRenderer);
    // Taking unsigned char matters: std::tolower is undefined for negative char values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find_first_not_of(" \t") == std::string::npos)
        return true;
    static constexpr std::array<std::string_view, 6> kSoftware{
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader", "gdi generic"};
    return std::any_of(kSoftware.begin(), kSoftware.end(), [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

}
