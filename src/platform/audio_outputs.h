#pragma once

#include <QString>

// The audio outputs the media engine tries, in order, as libmpv's "ao" list; empty leaves the
// choice to libmpv.
namespace AudioOutputs {

// Linux: libmpv's own order of the sound servers and ALSA, without SDL's output. On a machine
// without a sound server or card libmpv's own order ends at SDL's, and several players starting
// SDL's audio at once (a reels feed opens a few) crash inside SDL, which allows one start at a
// time. Without an output the players play without sound, as libmpv does when every output fails.
// Windows: libmpv's own choice (WASAPI).
[[nodiscard]] QString preferred();

} // namespace AudioOutputs
