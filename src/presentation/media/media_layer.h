#pragma once

#include <QString>

// Process-wide set-up of the media layer. libmpv itself lives in the media module
// (media_module.h), which the app loads after its first frame.
namespace MediaLayer {
// Asks Qt Quick for the OpenGL scene graph, which the video item draws with, unless the
// platform has no OpenGL (offscreen, minimal) or a backend was chosen through
// QT_QUICK_BACKEND. Call after the application object exists and before any window.
void selectGraphicsApi();

// libmpv's "hwdec" value every player opens with (the engine sets it when it starts). Left to
// itself, libmpv tries each hardware decoder it knows at the start of every decoder, on every
// open, even where the machine has none; the machine does not change while the app runs, so it
// is looked at once, on the first call, and every later call gives that answer.
[[nodiscard]] QString hardwareDecoding();
// How many times the machine has been looked at for hardware decoding in this process.
[[nodiscard]] int hardwareDecodingProbes();
} // namespace MediaLayer
