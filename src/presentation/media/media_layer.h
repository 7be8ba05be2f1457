#pragma once

// Process-wide set-up of the media layer. libmpv itself lives in the media module
// (media_module.h), which the app loads after its first frame.
namespace MediaLayer {
// Asks Qt Quick for the OpenGL scene graph, which the video item draws with, unless the
// platform has no OpenGL (offscreen, minimal) or a backend was chosen through
// QT_QUICK_BACKEND. Call after the application object exists and before any window.
void selectGraphicsApi();
} // namespace MediaLayer
