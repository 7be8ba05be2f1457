/*
 * Turns the raw column maps of the downloads database into typed rows. The list form passes each
 * map through the single-row form and keeps the order, and the map itself stays in the row, so
 * rules that need further columns can still read them.
 */
#include "download_row.h"

#include "download_format.h"
#include "download_groups.h"

DownloadRow DownloadRow::of(const QVariantMap &row)
{
    using DownloadFormat::intOf;
    using DownloadFormat::textOf;
    DownloadRow r;
    r.columns = row;
    r.key = DownloadGrouping::rowKey(row);
    r.engineKey = DownloadKey::fromRow(row);
    r.movieId = intOf(row, "movie_id");
    r.seriesId = intOf(row, "series_id");
    r.status = textOf(row, "status");
    r.quality = textOf(row, "quality");
    r.title = textOf(row, "title");
    r.posterUrl = textOf(row, "poster_url");
    r.filePath = textOf(row, "file_path");
    r.episode = DownloadGrouping::isEpisodeRow(row);
    return r;
}

QList<DownloadRow> DownloadRow::of(const QList<QVariantMap> &rows)
{
    QList<DownloadRow> out;
    out.reserve(rows.size());
    for (const QVariantMap &row : rows)
        out.append(of(row));
    return out;
}
