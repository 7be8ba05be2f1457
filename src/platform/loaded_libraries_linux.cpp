#include "loaded_libraries.h"

#include <QFile>
#include <QSet>

namespace LoadedLibraries {

QStringList paths()
{
    // Each mapping of a file names its path in the last column; a library has several.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> seen;
    QStringList out;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash).trimmed());
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        if (!name.endsWith(QLatin1String(".so")) && !name.contains(QLatin1String(".so.")))
            continue;
        if (!seen.contains(path)) {
            seen.insert(path);
            out << path;
        }
    }
    return out;
}

} // namespace LoadedLibraries
