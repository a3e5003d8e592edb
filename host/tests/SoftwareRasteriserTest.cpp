/*
 * Runs isSoftwareRasteriser over a table of renderer names and expects true for processor
 * rasterisers, in capitals too, and for a blank name, but false for graphics hardware and for
 * names that settle nothing.
 */
#include "graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

using tovik::graphics::isSoftwareRasteriser;

TEST(SoftwareRasteriser, TellsProcessorRasterisersFromGraphicsHardware)
{
    // The AMD row holds "LLVM" as well, so matching on that word alone would take a graphics card
    // for llvmpipe.
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11", false},  // an old indirect name that says nothing of the hardware: not guessed
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"LLVMPIPE", true},
        {"", true},
        {"   ", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSoftwareRasteriser(c.renderer), c.software) << '"' << c.renderer << '"';
}
