/*
 * Builds one flat episode list from the server's seasons or from the downloads, and finds an
 * episode's neighbours in it. fetch() chooses the source, and fromSeasons() or fromDownloads()
 * turns it into entries of the same type. neighbours() goes by list position alone, so the next of
 * a season's last episode is the first of the following season. Numbers that cannot be read become
 * 0 and the entry stays in the list.
 */
#include "episode_order.h"

#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/download/downloaded_media.h"
#include "foundation/json_read.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <stdexcept>

QVariantMap EpisodeEntry::toMap() const
{
    QVariantMap m{{QStringLiteral("season_number"), seasonNumber},
                  {QStringLiteral("episode_number"), episodeNumber},
                  {QStringLiteral("episode_id"), episodeId},
                  {QStringLiteral("title"), title}};
    // Online maps lack these two keys altogether instead of carrying empty texts.
    if (offline) {
        m.insert(QStringLiteral("file_path"), filePath);
        m.insert(QStringLiteral("quality"), quality);
    }
    return m;
}

namespace EpisodeOrder {

// Text is trimmed and must be a whole number: " 12 " gives 12, while "12.5" and "abc" give 0, as
// do null, booleans and missing values.
qint64 numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return JsonRead::integer(value, 0);
    if (value.isString()) {
        bool ok = false;
        const qint64 v = value.toString().trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

namespace {

// Only a missing or null first field gives way to the second. A null "episode_number" with
// "number" 4 yields 4, but an empty text is kept and later reads as 0.
QJsonValue firstOf(const QJsonObject &o, const char *a, const char *b)
{
    const QJsonValue v = o.value(QLatin1String(a));
    if (!v.isUndefined() && !v.isNull())
        return v;
    return o.value(QLatin1String(b));
}

// An id: a whole number as it is, a text parsed, anything else 0.
qint64 idOf(const QJsonValue &value)
{
    // Stricter than numberOf(): cutting 41.7 down to 41 could point at a different episode, so a
    // fraction counts as unreadable.
    if (value.isDouble())
        return JsonRead::exactInteger(value).value_or(0);
    return value.isString() ? numberOf(value) : 0;
}

} // namespace

QList<EpisodeEntry> fromSeasons(const QJsonObject &answer)
{
    QList<EpisodeEntry> out;
    for (const QJsonValue &sv : answer.value(QLatin1String("seasons")).toArray()) {
        if (!sv.isObject())
            continue;
        const QJsonObject season = sv.toObject();
        const qint64 seasonNumber = numberOf(firstOf(season, "season_number", "season"));
        QList<QJsonObject> episodes;
        for (const QJsonValue &ev : season.value(QLatin1String("episodes")).toArray()) {
            if (ev.isObject())
                episodes << ev.toObject();
        }
        // Compares parsed numbers, so "10" comes after "9", which a text comparison would reverse.
        // Episodes without a readable number count as 0 and precede those numbered from 1.
        std::stable_sort(episodes.begin(), episodes.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return numberOf(firstOf(a, "episode_number", "number")) < numberOf(firstOf(b, "episode_number", "number"));
        });
        for (const QJsonObject &e : std::as_const(episodes)) {
            EpisodeEntry entry;
            entry.seasonNumber = seasonNumber;
            entry.episodeNumber = numberOf(firstOf(e, "episode_number", "number"));
            entry.episodeId = idOf(e.value(QLatin1String("id")));
            const QJsonValue title = e.value(QLatin1String("title"));
            // A title sent as a number is kept as text, so 24 becomes "24"; other types leave it
            // empty.
            entry.title = title.isString() ? title.toString() : (title.isDouble() ? QString::number(title.toDouble()) : QString());
            out << entry;
        }
    }
    return out;
}

QList<EpisodeEntry> fromDownloads(const QVariantList &rows, qint64 seriesId, const QString &seriesTitle)
{
    QList<EpisodeEntry> out;
    // The order of this result is kept; nothing is sorted here.
    for (const QVariant &rv : DownloadedMedia::completedEpisodesOfSeries(rows, seriesId, seriesTitle)) {
        const QVariantMap row = rv.toMap();
        EpisodeEntry entry;
        entry.offline = true;
        entry.title = row.value(QStringLiteral("title")).toString();
        if (const auto parsed = DownloadedMedia::parseDownloadEpisodeTitle(entry.title)) {
            entry.seasonNumber = parsed->seasonNumber;
            entry.episodeNumber = parsed->episodeNumber;
        }
        // The episode's id is read from the row's "movie_id"; neighbours() matches on it just as
        // for online entries.
        entry.episodeId = row.value(QStringLiteral("movie_id")).toLongLong();
        entry.filePath = row.value(QStringLiteral("file_path")).toString();
        entry.quality = row.value(QStringLiteral("quality")).toString();
        out << entry;
    }
    return out;
}

// Online uses only titleId, offline only the series id and title. A missing source throws instead
// of returning an empty list, which would look like a series without episodes; the exception
// reaches the caller when it awaits the task.
QCoro::Task<QList<EpisodeEntry>> fetch(ApiService *api, DownloadDatabase *downloads, bool offline, qint64 titleId,
                                        qint64 seriesId, QString seriesTitle)
{
    if (offline) {
        if (!downloads)
            throw std::runtime_error("no downloads database");
        co_return fromDownloads(downloads->getAllDownloads(), seriesId, seriesTitle);
    }
    if (!api)
        throw std::runtime_error("no API client");
    const QJsonObject answer = co_await api->getMovieEpisodes(titleId);
    co_return fromSeasons(answer);
}

Neighbours neighbours(const QList<EpisodeEntry> &episodes, std::optional<qint64> episodeId)
{
    Neighbours n;
    if (!episodeId)
        return n;
    // The first match wins if an id is repeated. With ids 11, 12, 13 and episode 12, current is 1,
    // previous 0 and next 2; for 11, previous stays -1.
    const auto it = std::find_if(episodes.cbegin(), episodes.cend(), [&](const EpisodeEntry &e) { return e.episodeId == *episodeId; });
    if (it == episodes.cend())
        return n;
    n.current = it - episodes.cbegin();
    if (n.current >= 1)
        n.previous = n.current - 1;
    if (n.current + 1 < episodes.size())
        n.next = n.current + 1;
    return n;
}

} // namespace EpisodeOrder
