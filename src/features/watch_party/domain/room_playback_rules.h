#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <optional>

// The room player's decisions that need nothing but their inputs: which engine errors are
// waited out, when a guest re-aligns with the host, how the series' episodes are listed and
// which link of an episode a room plays, and how the room's times are written.
namespace RoomPlaybackRules {

// A guest seeks to the host's position only when it is further away than this.
constexpr qint64 kSyncThresholdMs = 1000;
// The position report to the server.
constexpr qint64 kHeartbeatMs = 30000;
// The waits for the first duration report (sync event, start position, pause).
constexpr qint64 kInitPollMs = 500;

// An engine error libmpv gets over by itself, or one the room waits out: only logged. The room
// keeps its own list, wider than the title player's: a room has no retry of its own, and a
// guest's stream is re-aligned by the host's next command anyway.
bool isTransientError(const QString &message);

// Whether a guest at `localMs` should seek to the host's `targetMs`.
constexpr bool needsSyncSeek(qint64 targetMs, qint64 localMs)
{
    const qint64 diff = targetMs - localMs;
    return (diff < 0 ? -diff : diff) > kSyncThresholdMs;
}

// Seconds as the room is told them: whole milliseconds / 1000.
constexpr double secondsOf(qint64 ms) { return double(ms) / 1000.0; }
// The host's position (seconds) in whole milliseconds, rounded.
qint64 msOf(double seconds);

// The target of a relative seek: not below 0 and, once the duration is known (1 s or more),
// not beyond it.
qint64 clampTarget(qint64 targetMs, qint64 durationMs);

// "mm:ss" below an hour, "h:mm:ss" from an hour on (Latin digits, as the timeline writes them).
QString timeText(qint64 ms);

// Only network streams reach the engine from a room: http, https, rtmp and rtsp.
bool isRoomStreamUrl(const QString &url);

// A number read leniently: an integer unchanged, another number truncated, a text parsed,
// anything else 0.
qint64 lenientInt(const QVariant &value);
// Like lenientInt, but an unparsable text gives none (an absent value still counts as 0).
std::optional<qint64> lenientOptionalInt(const QVariant &value);

// Every episode of every season of a `getMovieEpisodes` answer, seasons in the given order,
// each season's episodes by episode number: maps with season_number, episode_number,
// episode_id and title. Throws std::runtime_error when `seasons` is present but not a list.
QList<QVariantMap> episodeEntries(const QJsonObject &answer);

// Index of the entry whose episode_id is `episodeId`, or -1.
qsizetype indexOfEpisode(const QList<QVariantMap> &entries, qint64 episodeId);

// The playable links of a `getEpisodeLinks` answer (download links dropped).
QList<QVariantMap> playableLinks(const QJsonObject &answer);
// The link a room of `quality` plays: the first of that quality (case ignored), else the first.
// None for an empty list.
std::optional<QVariantMap> chooseLink(const QList<QVariantMap> &links, const QString &quality);

} // namespace RoomPlaybackRules
