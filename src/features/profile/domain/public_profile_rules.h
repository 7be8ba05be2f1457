#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The GUI-free rules of another user's public profile: how its server maps are read, the text
// of a reel's view count, and the watched-titles tab (which continue-watching rows count as
// watched, the progress each one shows, their order).
namespace PublicProfileRules {

// An id from the server: an integer, a whole number, or a text that parses as one. Nothing for
// anything else (a fractional number, "abc", a map).
std::optional<qint64> idOf(const QJsonValue &value);
// A count: an integer, a number truncated, a text parsed as an integer; 0 otherwise.
qint64 countOf(const QJsonValue &value);
// Flags of the API count only as the boolean true or the number 1 (not the text "1").
bool strictFlag(const QJsonValue &value);

// The viewer's relation as the screen shows it: "following", "requested", else "follow".
QString followStatusOf(const QString &serverStatus);

// "۹۵۰ بازدید", "۱.۵K بازدید", "۲.۰M بازدید".
QString formatViews(const QJsonValue &value);

// --- Watched titles -------------------------------------------------------------------------
// How much of a series one episode map credits, 0..1.
double episodeCredit(const QJsonObject &episode);
// Whether a continue-watching row counts as watched: completed, a quarter of an hour seen, or
// 95 % of a known length; a series when one of its listed episodes does.
bool qualifiesAsWatched(const QJsonObject &row);
// The number of episodes a title's details are known to hold without a request (0: unknown).
using KnownTotal = std::function<qint64(qint64 titleId)>;
// Each row with its "watch_progress" (and for a series "total_episodes", "series_complete",
// "_needs_total"), newest "last_watched_at" first; rows without a time stamp last.
QList<QJsonObject> enrichWatched(QList<QJsonObject> rows, const KnownTotal &knownTotal);
// The series' progress once its real number of episodes is known.
void applySeriesTotal(QJsonObject &row, qint64 total);
// Series whose total was guessed from the listed episodes, in list order: a better one should
// be fetched.
QList<qint64> seriesNeedingTotals(const QList<QJsonObject> &watched);
// What a tile draws: "watch_progress", else "progress" / 100; nothing when neither is a number.
std::optional<double> tileProgress(const QJsonObject &row);

} // namespace PublicProfileRules
