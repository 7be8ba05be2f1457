#include "hardware_video.h"

#include <QDir>
#include <QFileInfo>

QString HardwareVideo::probeDecoding()
{
    const bool renderNode =
        !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
    const bool nvidia = QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
    return renderNode || nvidia ? QStringLiteral("auto-safe") : QStringLiteral("no");
}
