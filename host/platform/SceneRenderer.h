#pragma once

namespace tovik::platform {

// Chooses how the window composes the page's frames, before the first web view exists and after
// the application object does. Where OpenGL is only a rasteriser on the processor, every frame it
// composes (a blinking caret's included) costs several times what Qt Quick's own software renderer
// takes, so the window uses that one instead; on Xvfb the sign-in screen idled at about 1.5 % of a
// core against about 15 % through llvmpipe, and its first ten seconds took a third of the CPU.
// A renderer chosen by the user through QT_QUICK_BACKEND is kept.
void chooseSceneRenderer();

}
