/*
 * Finds shader cache files that cannot be loaded and deletes them. dropBrokenEntries() walks the
 * matching folders and keeps a file only if isReadableEntry() accepts its bytes, a test that
 * expands the data and looks at its leading number without building the shader.
 */
#include "shader_cache_check.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShaderCache, "nivra.startup.shadercache")

namespace ShaderCacheCheck {

namespace {
// A baked shader is qCompress()ed: four bytes of the plain length, then a zlib stream.
constexpr qsizetype kLengthPrefix = 4;
// Qt writes its shader records with a small format number first; anything else is not one.
constexpr qint32 kMaxRecordVersion = 64;
} // namespace

bool isReadableEntry(const QByteArray &bytes)
{
    // An empty file, or one cut inside the length prefix, ends here.
    if (bytes.size() <= kLengthPrefix)
        return false;
    // Data that cannot be expanded comes back as an empty array, which the size test below
    // rejects.
    const QByteArray plain = qUncompress(bytes);
    if (plain.size() < qsizetype(sizeof(qint32)))
        return false;
    QDataStream in(plain);
    // QDataStream reads big-endian by default: bytes 00 00 00 09 give 9 and pass, while 09 00 00
    // 00 give 150994944 and fail.
    qint32 version = 0;
    in >> version;
    return in.status() == QDataStream::Ok && version > 0 && version <= kMaxRecordVersion;
}

int dropBrokenEntries(const QString &cacheRoot)
{
    int dropped = 0;
    const QDir root(cacheRoot);
    const QStringList folders = root.entryList({QStringLiteral("_qt_QGfxShaderBuilder_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.qsb")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            const bool readable = file.open(QIODevice::ReadOnly) && isReadableEntry(file.readAll());
            // Closed before the removal below, because Windows refuses to delete a file that is
            // still open.
            file.close();
            if (readable)
                continue;
            if (QFile::remove(path)) {
                ++dropped;
            } else {
                qCWarning(lcShaderCache).noquote() << "shader cache: cannot remove the broken entry" << QDir::toNativeSeparators(path);
            }
        }
    }
    if (dropped > 0)
        qCInfo(lcShaderCache) << "shader cache: removed" << dropped << "broken entries; they are baked again";
    return dropped;
}

} // namespace ShaderCacheCheck
