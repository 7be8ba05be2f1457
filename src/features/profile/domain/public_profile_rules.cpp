/*
 * Turns loosely typed server maps into the values a public profile draws. For the watched tab,
 * qualifiesAsWatched judges a raw row, while enrichWatched writes progress keys into the rows and
 * sorts them. A series of unknown length gets the count of its listed episodes as a stand-by total
 * and is flagged; seriesNeedingTotals collects the ids of flagged rows, and applySeriesTotal later
 * puts in the fetched number and clears the flag. The rows themselves carry all this state, so
 * enrichWatched has to run before the other two have anything to work on.
 */
#include "public_profile_rules.h"

#include "data/stores/watch_thresholds.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QJsonArray>

#include <algorithm>

namespace PublicProfileRules {

namespace {

const QString kWatchProgress = QStringLiteral("watch_progress");
const QString kTotalEpisodes = QStringLiteral("total_episodes");
const QString kSeriesComplete = QStringLiteral("series_complete");
const QString kNeedsTotal = QStringLiteral("_needs_total");

// Holds for a JSON number equal to 1 alone; a boolean true fails here, and strictFlag is the test
// that accepts both.
bool isOne(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == 1.0;
}

bool isSeries(const QJsonObject &row)
{
    return strictFlag(row.value(QStringLiteral("is_series")));
}

// The second key is read only when the first is missing or null. A "duration" of 0 is taken as it
// is.
QJsonValue durationOf(const QJsonObject &map)
{
    const QJsonValue duration = map.value(QStringLiteral("duration"));
    return duration.isUndefined() || duration.isNull() ? map.value(QStringLiteral("duration_seconds")) : duration;
}

// Whole seconds for the watched rule: a number cut, a text trimmed and parsed, else 0.
qint64 wholeOf(const QJsonValue &value)
{
    if (value.isDouble())
        return JsonRead::integerFrom(value.toDouble(), JsonRead::Fraction::Truncate).value_or(0);
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

double decimalOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double n = value.toString().trimmed().toDouble(&ok);
        return ok ? n : 0.0;
    }
    return 0.0;
}

// The three tests are alternatives: a position of 900 seconds passes even when the length is
// unknown, 899 does not. The percentage counts only beside a length of at least one second, so
// progress 96 without a duration fails.
bool passesEpisodeTest(const QJsonObject &map)
{
    if (isOne(map.value(QStringLiteral("is_completed"))))
        return true;
    if (wholeOf(map.value(QStringLiteral("position"))) >= 900)
        return true;
    return wholeOf(durationOf(map)) >= 1 && decimalOf(map.value(QStringLiteral("progress"))) >= 95;
}

// A missing or non-array value gives an empty list. An entry that is not a map becomes an empty
// map and still counts towards the list's size, which enrichSeries may use as the total.
QList<QJsonObject> episodesOf(const QJsonObject &row)
{
    QList<QJsonObject> episodes;
    for (const QJsonValue &v : row.value(QStringLiteral("episodes")).toArray())
        episodes.append(v.toObject());
    return episodes;
}

double creditSum(const QList<QJsonObject> &episodes)
{
    double sum = 0;
    for (const QJsonObject &episode : episodes)
        sum += episodeCredit(episode);
    return sum;
}

// The total comes from the row, else from knownTotal, else from the number of listed episodes.
// Only the last case raises the flag, and not for an empty list.
void enrichSeries(QJsonObject &row, const KnownTotal &knownTotal)
{
    const std::optional<qint64> id = idOf(row.value(QStringLiteral("id")));
    const QList<QJsonObject> episodes = episodesOf(row);
    qint64 total = countOf(row.value(kTotalEpisodes));
    if (total < 1)
        total = 0;
    // An empty std::function throws when called, hence the test of knownTotal itself.
    if (total < 1 && id && knownTotal)
        total = std::max<qint64>(0, knownTotal(*id));
    if (total < 1) {
        total = episodes.size();
        row.insert(kNeedsTotal, !episodes.isEmpty());
    }
    const double sum = creditSum(episodes);
    // The furthest single episode by its own percentage. It is used below only while the credits
    // sum to less than 1, and an episode at 95 % or more already credits 1, so the value taken
    // stays under 0.95 and needs no clamp.
    double best = 0;
    for (const QJsonObject &episode : episodes)
        best = std::max(best, JsonRead::number(episode.value(QStringLiteral("progress"))) / 100.0);
    // Credits of 1.0 and 0.5 in a series of 10 give 0.15. With two listed episodes, no known total
    // and one of them half seen, 0.5 / 2 gives 0.25, and the step below raises it to 0.5 if that
    // episode's "progress" is 50.
    double progress = total > 0 ? std::clamp(sum / double(total), 0.0, 1.0) : 0.0;
    // One episode half seen of a series whose length is a guess shows how far that episode got,
    // not a fraction of a guess.
    if (sum < 1 && !episodes.isEmpty() && best > progress && total == episodes.size())
        progress = best;
    row.insert(kWatchProgress, progress);
    row.insert(kTotalEpisodes, total);
    // The margin below 1 absorbs rounding error from adding up fractions.
    row.insert(kSeriesComplete, progress >= 0.999);
}

// Position over duration wins over the server's percentage when both are above 0: 600 of 2400
// seconds shows 0.25 whatever "progress" says, short of 95 or a completed mark. Without a
// duration, progress 40 shows 0.4.
void enrichMovie(QJsonObject &row)
{
    const double position = JsonRead::number(row.value(QStringLiteral("position")));
    const double duration = JsonRead::number(durationOf(row));
    const double progress = JsonRead::number(row.value(QStringLiteral("progress")));
    double value = 0;
    if (isOne(row.value(QStringLiteral("is_completed"))) || WatchThresholds::isNearlyFinished(position, duration, false)
        || progress >= 95)
        value = 1.0;
    else if (position > 0 && duration > 0)
        value = std::clamp(position / duration, 0.0, 1.0);
    else
        value = std::clamp(progress / 100.0, 0.0, 1.0);
    row.insert(kWatchProgress, value);
}

} // namespace

std::optional<qint64> idOf(const QJsonValue &value)
{
    return JsonRead::exactInteger(value);
}

qint64 countOf(const QJsonValue &value)
{
    if (value.isDouble())
        return JsonRead::integerFrom(value.toDouble(), JsonRead::Fraction::Truncate).value_or(0);
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

bool strictFlag(const QJsonValue &value)
{
    return (value.isBool() && value.toBool()) || isOne(value);
}

QString followStatusOf(const QString &serverStatus)
{
    if (serverStatus == QLatin1String("following") || serverStatus == QLatin1String("requested"))
        return serverStatus;
    return QStringLiteral("follow");
}

// The unit is picked from the whole count and one decimal is kept, so 1500 becomes "1.5K"; digits
// turn Persian only after the text is assembled.
QString formatViews(const QJsonValue &value)
{
    const qint64 views = countOf(value);
    QString text;
    if (views < 1000)
        text = QString::number(views);
    else if (views < 1000000)
        text = QString::number(double(views) / 1000.0, 'f', 1) + QLatin1Char('K');
    else
        text = QString::number(double(views) / 1000000.0, 'f', 1) + QLatin1Char('M');
    return PersianUtils::toFaDigits(text) + QStringLiteral(" بازدید");
}

// Unlike enrichMovie, a percentage under 95 earns nothing without a position and a duration.
double episodeCredit(const QJsonObject &episode)
{
    const double position = JsonRead::number(episode.value(QStringLiteral("position")));
    const double duration = JsonRead::number(durationOf(episode));
    const double progress = JsonRead::number(episode.value(QStringLiteral("progress")));
    if (isOne(episode.value(QStringLiteral("is_completed"))) || WatchThresholds::isNearlyFinished(position, duration, true)
        || progress >= 95)
        return 1.0;
    if (position > 0 && duration > 0)
        return std::clamp(position / duration, 0.0, 1.0);
    return 0.0;
}

// A series is judged by its episodes alone; its own position is ignored, and an empty list never
// qualifies.
bool qualifiesAsWatched(const QJsonObject &row)
{
    if (!isSeries(row))
        return passesEpisodeTest(row);
    const QList<QJsonObject> episodes = episodesOf(row);
    return std::any_of(episodes.cbegin(), episodes.cend(), passesEpisodeTest);
}

QList<QJsonObject> enrichWatched(QList<QJsonObject> rows, const KnownTotal &knownTotal)
{
    for (QJsonObject &row : rows) {
        if (isSeries(row))
            enrichSeries(row, knownTotal);
        else
            enrichMovie(row);
    }
    // The stamps are compared as text, so the order is by time only while they share a format that
    // sorts that way. Rows with equal stamps keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return JsonRead::text(a.value(QStringLiteral("last_watched_at"))) > JsonRead::text(b.value(QStringLiteral("last_watched_at")));
    });
    return rows;
}

// A total below 1 leaves the row and its flag untouched, so the series stays listed as needing
// one. Otherwise progress is worked out afresh from the credits: a lone half-seen episode shown as
// 0.5 drops to 0.05 once the total is 10.
void applySeriesTotal(QJsonObject &row, qint64 total)
{
    if (total < 1)
        return;
    const double progress = std::clamp(creditSum(episodesOf(row)) / double(total), 0.0, 1.0);
    row.insert(kTotalEpisodes, total);
    row.insert(kNeedsTotal, false);
    row.insert(kWatchProgress, progress);
    row.insert(kSeriesComplete, progress >= 0.999);
}

QList<qint64> seriesNeedingTotals(const QList<QJsonObject> &watched)
{
    QList<qint64> ids;
    for (const QJsonObject &row : watched) {
        if (!isOne(row.value(QStringLiteral("is_series"))) || !row.value(kNeedsTotal).toBool())
            continue;
        // A series that appears in several rows is listed once, at its first place.
        if (const auto id = idOf(row.value(QStringLiteral("id"))); id && !ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

std::optional<double> tileProgress(const QJsonObject &row)
{
    const QJsonValue progress = row.value(kWatchProgress);
    if (progress.isDouble())
        return progress.toDouble();
    const QJsonValue percent = row.value(QStringLiteral("progress"));
    if (percent.isDouble())
        return percent.toDouble() / 100.0;
    return std::nullopt;
}

} // namespace PublicProfileRules
