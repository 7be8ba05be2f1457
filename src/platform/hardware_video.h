#pragma once

#include <QString>

// What this machine offers for decoding video in hardware, as libmpv's "hwdec" value. Each system
// has its own half (hardware_video_linux.cpp, hardware_video_win.cpp). Looks at the machine on
// every call: the media layer calls it once per process (MediaLayer::hardwareDecoding()).
namespace HardwareVideo {

// Linux: "no" when there is neither a DRM render node (VA-API, and VDPAU over Mesa, open one) nor
// NVIDIA's control device (CUDA's decoder): libmpv would otherwise load and try each of them, and
// fail, at the start of every decoder. "auto-safe" when there is one, leaving libmpv to choose.
// Windows: "auto-safe" (D3D11 decoding is part of the system).
[[nodiscard]] QString probeDecoding();

} // namespace HardwareVideo
