/*
 * Reads one folder and gives its sub-folders and matching files in natural order, driven by name
 * filters in Qt's bracket form. patternsOf() turns a filter into wildcard patterns, which list()
 * applies through matches() and startFolder() classifies by suffix. Folders skip the pattern
 * check, so they stay listed whatever the filter asks for. The folder is read afresh on each call,
 * and nothing is kept between calls.
 */
#include "file_listing.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace FileListing {

namespace {

// Entries must be lower case: suffixOf() lowers the pattern's suffix and the lookup is
// case-sensitive.
const QStringList kPictureSuffixes{QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"), QStringLiteral("jpg"),
                                   QStringLiteral("png"), QStringLiteral("webp")};
const QStringList kVideoSuffixes{QStringLiteral("avi"), QStringLiteral("flv"), QStringLiteral("mkv"), QStringLiteral("mov"),
                                 QStringLiteral("mp4"), QStringLiteral("mpeg"), QStringLiteral("webm"), QStringLiteral("wmv")};

// The suffix a "*.ext" pattern asks for, lower case; empty for any other pattern.
QString suffixOf(const QString &pattern)
{
    // "*.PNG" gives "png", while "*.", "*" and "*.*" give the empty text.
    if (!pattern.startsWith(QLatin1String("*.")) || pattern.size() < 3)
        return {};
    const QString suffix = pattern.mid(2).toLower();
    return suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')) ? QString() : suffix;
}

// Names in the order a reader expects: runs of digits compare by value ("clip 2" before
// "clip 10"), the rest by letters with case ignored, then exactly, so the order is total. Qt's
// collator counts numbers only with some of its back ends.
int naturalCompare(const QString &a, const QString &b)
{
    // Each name has its own position because equal numbers can differ in length, as in "a007" and
    // "a7".
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a.at(i).isDigit();
        const bool db = b.at(j).isDigit();
        if (da && db) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            // By value: leading zeros dropped, the longer run is the larger number.
            QStringView ra = QStringView(a).mid(i, ei - i);
            QStringView rb = QStringView(b).mid(j, ej - j);
            while (ra.size() > 1 && ra.front() == QLatin1Char('0'))
                ra = ra.mid(1);
            while (rb.size() > 1 && rb.front() == QLatin1Char('0'))
                rb = rb.mid(1);
            // Comparing lengths first avoids converting to a number, so a digit run of any length
            // cannot overflow. For "clip 2" and "clip 10" the sizes are 1 and 2, which puts "clip
            // 2" first.
            if (ra.size() != rb.size())
                return ra.size() < rb.size() ? -1 : 1;
            if (const int c = ra.compare(rb); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        if (const int c = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive); c != 0)
            return c;
        ++i;
        ++j;
    }
    // One name ran out first: the shorter comes before the one that continues it.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Reached by names that differ only in case or leading zeros, such as "A1" and "a01". Without
    // this they would tie, and std::sort does not keep the order of ties.
    return a.compare(b);
}

bool allOf(const QStringList &patterns, const QStringList &suffixes)
{
    // The empty check is needed because std::all_of is true for an empty range. A pattern such as
    // "*" has an empty suffix, which is in neither list, so it makes the result false.
    return !patterns.isEmpty() && std::all_of(patterns.begin(), patterns.end(), [&](const QString &p) {
        return suffixes.contains(suffixOf(p));
    });
}

} // namespace

QStringList patternsOf(const QString &nameFilter)
{
    // Anchored at the end, so only the last bracket group counts: "Clips (new) (*.mp4)" gives
    // "*.mp4".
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
    // A filter that starts with its only bracket has no label before it, so its whole text is
    // kept: "(*.png)" stays "(*.png)".
    return (open > 0 ? nameFilter.left(open) : nameFilter).trimmed();
}

bool matches(const QString &fileName, const QStringList &patterns)
{
    for (const QString &pattern : patterns) {
        // The converted expression is anchored, so "*.png" does not match "a.png.tmp". An empty
        // pattern list matches nothing.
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
        // The dot test also covers systems where a leading dot does not make a file hidden, such
        // as Windows.
        if (info.isHidden() || info.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (info.isDir())
            dirs.append({info.fileName(), info.absoluteFilePath(), true, 0});
        else if (matches(info.fileName(), patterns))
            files.append({info.fileName(), info.absoluteFilePath(), false, info.size()});
    }
    const auto byName = [](const Entry &a, const Entry &b) { return naturalCompare(a.name, b.name) < 0; };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    return dirs + files;
}

QString startFolder(const QStringList &patterns, const QString &pictures, const QString &videos, const QString &home)
{
    QString chosen;
    // Mixed patterns such as "*.mp4 *.png" pass neither test and leave `chosen` empty, which leads
    // to `home`.
    if (allOf(patterns, kVideoSuffixes))
        chosen = videos;
    else if (allOf(patterns, kPictureSuffixes))
        chosen = pictures;
    return !chosen.isEmpty() && QFileInfo(chosen).isDir() ? chosen : home;
}

} // namespace FileListing
