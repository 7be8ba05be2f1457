#include "hardware_video.h"

QString HardwareVideo::probeDecoding()
{
    return QStringLiteral("auto-safe");
}
