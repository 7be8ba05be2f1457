/*
 * Keeps fetched title pictures in one process-wide cache and copies the posters onto download
 * rows. missingIds names what to look up, store records each outcome, and applyTo, posterOf and
 * backdropOf read it back. Rows and cache meet through artworkIdOf, so the id passed to store must
 * be one it produced. The cache has no lock, so calls must not overlap across threads.
 */
#include "download_artwork.h"

#include "download_format.h"
#include "download_groups.h"

#include <QSet>

namespace DownloadArtwork {

namespace {

struct Cache
{
    // "" records a failed lookup.
    QHash<qint64, QString> posters;
    QHash<qint64, Movie> movies;
};

Cache &cache()
{
    static Cache c;
    return c;
}

} // namespace

qint64 artworkIdOf(const QVariantMap &row)
{
    const qint64 series = DownloadFormat::intOf(row, "series_id");
    if (series > 0)
        return series;
    if (DownloadGrouping::isEpisodeRow(row))
        return 0;
    const qint64 id = DownloadFormat::intOf(row, "movie_id");
    return id > 0 ? id : 0;
}

QList<qint64> missingIds(const QList<QVariantMap> &rows)
{
    QList<qint64> out;
    QSet<qint64> seen;
    for (const QVariantMap &row : rows) {
        const qint64 id = artworkIdOf(row);
        // Series ids 7, 7 and 9 with 9 already stored give just 7.
        if (id <= 0 || seen.contains(id) || cache().posters.contains(id))
            continue;
        seen.insert(id);
        out.append(id);
    }
    return out;
}

void store(qint64 id, const Movie *movie)
{
    // The entry is written even for a null movie, because its presence is what keeps missingIds
    // from listing the id again.
    cache().posters.insert(id, movie ? movie->posterUrl : QString());
    if (movie)
        cache().movies.insert(id, *movie);
}

QString posterOf(qint64 id)
{
    return cache().posters.value(id);
}

QString backdropOf(qint64 id)
{
    const auto it = cache().movies.constFind(id);
    return it == cache().movies.cend() ? QString() : it->backdropUrl;
}

bool applyTo(QList<QVariantMap> &rows, const ServerConfig &server)
{
    bool changed = false;
    for (QVariantMap &row : rows) {
        const qint64 id = artworkIdOf(row);
        if (id <= 0)
            continue;
        const QString poster = posterOf(id);
        if (poster.isEmpty() || poster == DownloadFormat::textOf(row, "poster_url"))
            continue;
        row.insert(QStringLiteral("poster_url"), server.absoluteMediaUrl(poster));
        changed = true;
    }
    return changed;
}

void clearForTests()
{
    cache() = Cache();
}

} // namespace DownloadArtwork
