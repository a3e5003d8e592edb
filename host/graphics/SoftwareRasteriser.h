#pragma once

#include <string_view>

namespace tovik::graphics {

// True when an OpenGL renderer string (GL_RENDERER) names a rasteriser that runs on the processor
// (Mesa's llvmpipe, softpipe and swrast, SwiftShader, Microsoft's GDI renderer), or names nothing.
bool isSoftwareRasteriser(std::string_view glRenderer);

}
