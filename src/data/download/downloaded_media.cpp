/*
 * Reads Persian download titles and picks one series' finished episodes out of a list of download
 * rows. A title is parsed into series, season and episode; ids, or normalised titles where an id
 * is missing, decide whether a row belongs, and the parsed numbers give the order. No state
 * changes between calls, and kept rows come back unaltered.
 */
#include "downloaded_media.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

namespace DownloadedMedia {

QString normalizeDigits(QString s)
{
    for (QChar &c : s) {
        const ushort u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(ushort('0' + (u - 0x06F0)));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(ushort('0' + (u - 0x0660)));
    }
    return s;
}

std::optional<ParsedEpisodeTitle> parseDownloadEpisodeTitle(const QString &title)
{
    // \s must match every Unicode white space (a no-break space between the words included),
    // which PCRE does only with Unicode properties on.
    static const QRegularExpression re(
        QStringLiteral("^(.*?)\\s+فصل\\s+([0-9۰-۹٠-٩]+)\\s+قسمت\\s+([0-9۰-۹٠-٩]+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The pattern has no end anchor, so text after the episode number is ignored: "X فصل ۲ قسمت ۱۰
    // 720p" gives series X, season 2, episode 10.
    const QRegularExpressionMatch m = re.match(title);
    if (!m.hasMatch())
        return std::nullopt;
    ParsedEpisodeTitle p;
    p.seriesTitle = m.captured(1).trimmed();
    // toInt() reads only ASCII digits, hence the conversion first; a number too large for int
    // gives 0.
    p.seasonNumber = normalizeDigits(m.captured(2)).toInt();
    p.episodeNumber = normalizeDigits(m.captured(3)).toInt();
    return p;
}

QString normTitle(const QString &text)
{
    QString s = text.toLower();
    s.remove(QChar(0x200C));
    return s.simplified();
}

QVariantList completedEpisodesOfSeries(const QVariantList &rows, qint64 seriesId, const QString &seriesTitle)
{
    struct Kept
    {
        QVariant row;
        int season;
        int episode;
    };
    QList<Kept> kept;
    const QString wanted = normTitle(seriesTitle);
    for (const QVariant &v : rows) {
        const QVariantMap row = v.toMap();
        if (row.value(QStringLiteral("status")).toString() != QLatin1String("completed"))
            continue;
        const auto parsed = parseDownloadEpisodeTitle(row.value(QStringLiteral("title")).toString());
        bool ok = false;
        qint64 rowSeries = row.value(QStringLiteral("series_id")).toLongLong(&ok);
        if (!ok)
            rowSeries = 0;
        bool belongs = false;
        if (seriesId >= 1 && rowSeries >= 1)
            belongs = rowSeries == seriesId;
        else
            belongs = parsed && normTitle(parsed->seriesTitle) == wanted;
        if (!belongs)
            continue;
        // A row matched by id whose title does not parse is still kept, as season 0 and episode 0,
        // so it sorts ahead of season 1.
        kept.append({v, parsed ? parsed->seasonNumber : 0, parsed ? parsed->episodeNumber : 0});
    }
    // Stable, so rows with equal numbers keep their input order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
        return a.season != b.season ? a.season < b.season : a.episode < b.episode;
    });
    QVariantList out;
    for (const Kept &k : kept)
        out.append(k.row);
    return out;
}

} // namespace DownloadedMedia
