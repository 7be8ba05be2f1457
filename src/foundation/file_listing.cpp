#include "file_listing.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace FileListing {

namespace {

const QStringList kPictureSuffixes{QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                   QStringLiteral("png"), QStringLiteral("webp")};
const QStringList kVideoSuffixes{QStringLiteral("avi"), QStringLiteral("flv"), QStringLiteral("mkv"), QStringLiteral("mov"),
                                 QStringLiteral("mp4"), QStringLiteral("mpeg"), QStringLiteral("webm"), QStringLiteral("wmv")};

// The suffix a "*.ext" pattern asks for, lower case; empty for any other pattern.
QString suffixOf(const QString &pattern)
{
    if (!pattern.startsWith(QLatin1String("*.")) || pattern.size() < 3)
        return {};
    const QString suffix = pattern.mid(2).toLower();
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ? QString() : suffix;
}

bool allOf(const QStringList &patterns, const QStringList &suffixes)
{
    return !patterns.isEmpty() && std::all_of(patterns.begin(), patterns.end(), [&](const QString &p) {
        return suffixes.contains(suffixOf(p));
    });
}

} // namespace

QStringList patternsOf(const QString &nameFilter)
{
    static const QRegularExpression brackets(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch m = brackets.match(nameFilter);
    const QString inside = m.hasMatch() ? m.captured(1) : QString();
    QStringList patterns = inside.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return patterns;
}

QString labelOf(const QString &nameFilter)
{
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    return (open > 0 ? nameFilter.left(open) : nameFilter).trimmed();
}

bool matches(const QString &fileName, const QStringList &patterns)
{
    for (const QString &pattern : patterns) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                    QRegularExpression::CaseInsensitiveOption);
        if (re.match(fileName).hasMatch())
            return true;
    }
    return false;
}

QList<Entry> list(const QString &folder, const QStringList &patterns)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists() || !dir.isReadable())
        return {};
    const QFileInfoList infos = dir.entryInfoList(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Readable);
    QList<Entry> dirs;
    QList<Entry> files;
    for (const QFileInfo &info : infos) {
        if (info.isHidden() || info.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (info.isDir())
            dirs.append({info.fileName(), info.absoluteFilePath(), true, 0});
        else if (matches(info.fileName(), patterns))
            files.append({info.fileName(), info.absoluteFilePath(), false, info.size()});
    }
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName = [&collator](const Entry &a, const Entry &b) {
        const int c = collator.compare(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    return dirs + files;
}

QString startFolder(const QStringList &patterns, const QString &pictures, const QString &videos, const QString &home)
{
    QString chosen;
    if (allOf(patterns, kVideoSuffixes))
        chosen = videos;
    else if (allOf(patterns, kPictureSuffixes))
        chosen = pictures;
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : home;
}

} // namespace FileListing
