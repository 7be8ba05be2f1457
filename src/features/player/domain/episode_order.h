#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

class ApiService;
class DownloadDatabase;

// One episode of a series in play order, online (from the server's seasons) or offline (from a
// completed download).
struct EpisodeEntry
{
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
    // 0 when unreadable.
    qint64 episodeId = 0;
    QString title;
    // Offline entries only.
    QString filePath;
    QString quality;
    bool offline = false;

    // The map the player's episode switch takes ("season_number", "episode_number",
    // "episode_id", "title", and offline "file_path", "quality").
    [[nodiscard]] QVariantMap toMap() const;
    friend bool operator==(const EpisodeEntry &, const EpisodeEntry &) = default;
};

namespace EpisodeOrder {

// The episodes of a `get_movie_episodes` answer: seasons in the answer's order, the episodes
// of each by ascending number ("episode_number", else "number", else 0; equal numbers keep
// their order). Season numbers are "season_number", else "season".
QList<EpisodeEntry> fromSeasons(const QJsonObject &answer);

// The completed downloads of one series (rows of the downloads database), by season then
// episode; season and episode come from the download's title (0 when it does not read).
QList<EpisodeEntry> fromDownloads(const QVariantList &rows, qint64 seriesId, const QString &seriesTitle);

struct Neighbours
{
    // Indexes into the list; -1 for none.
    qsizetype previous = -1;
    qsizetype next = -1;
    qsizetype current = -1;
};
// The entries before and after the first entry of `episodeId`; none when it is not listed.
Neighbours neighbours(const QList<EpisodeEntry> &episodes, std::optional<qint64> episodeId);

// The episode list of the playing series: online from `get_movie_episodes` of `titleId`,
// offline from the downloads database (the series `seriesId`, or by `seriesTitle`). Throws
// when the list cannot be read.
QCoro::Task<QList<EpisodeEntry>> fetch(ApiService *api, DownloadDatabase *downloads, bool offline, qint64 titleId,
                                        qint64 seriesId, QString seriesTitle);

// A number as the server sends it: an integer, another number (truncated), or its text.
qint64 numberOf(const QJsonValue &value);

} // namespace EpisodeOrder
