/*
 * Builds continue-watching items from server rows or home records, then orders, filters and
 * decorates them and turns an item into what the player or title page opens with. While building,
 * each movie or episode first takes this device's further position, then is dropped if it no
 * longer belongs in the row; what remains of a series is sorted and flattened into one item per
 * episode. The later steps (global order, hidden items, artwork) change the finished list in place
 * and rely on the keys the builders wrote. Nothing is kept between calls: the stores come in
 * through Local, and a CatalogueIndex points into the caller's lists, which must stay alive and
 * unmodified while it is used. Item values may be numbers or texts, so the code reads them through
 * the lenient readers instead of assuming a JSON type.
 */
#include "data/stores/cw_items.h"

#include "data/stores/cw_backdrop_store.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "data/stores/watch_thresholds.h"
#include "foundation/json_read.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace cw_items {

namespace {

// These keys serve both for reading incoming rows and for writing the built items, so changing one
// changes what is accepted from the server as well as what the card and the player find.
const QString kId = QStringLiteral("id");
const QString kPosition = QStringLiteral("position");
const QString kProgress = QStringLiteral("progress");
const QString kDuration = QStringLiteral("duration");
const QString kDurationSeconds = QStringLiteral("duration_seconds");
const QString kEpisodeId = QStringLiteral("episode_id");
const QString kEpisodeNumber = QStringLiteral("episode_number");
const QString kSeasonNumber = QStringLiteral("season_number");
const QString kLastWatched = QStringLiteral("last_watched_at");
const QString kBackdrop = QStringLiteral("backdrop_url");
const QString kPoster = QStringLiteral("poster_url");
const QString kOriginalTitle = QStringLiteral("original_title");
const QString kTitle = QStringLiteral("title");
const QString kQuality = QStringLiteral("quality");

QString textOf(const QJsonValue &v)
{
    return JsonRead::text(v);
}

// The id written as text, the way the catalogue look-ups compare ids.
QString idText(const QJsonValue &v)
{
    // A numeric id is printed as a whole number, so the number 7 and the text "7" end up as the
    // same text. A text id is only trimmed here; CatalogueIndex::find decides whether it is a
    // proper number.
    if (v.isDouble()) {
        if (const auto n = integerOf(v))
            return QString::number(*n);
    }
    return textOf(v).trimmed();
}

// Duration of an item: "duration", else "duration_seconds", else 0.
// The watch length in seconds: "duration", else "duration_seconds". A server movie row is the
// title's record with the watch fields laid over it, so its "duration" is the film's running
// time in minutes; its "duration_seconds" is the watch length, and wins when it is above 0 (read
// the other way, a film 22 minutes in counted as finished and left the row at the next reload).
double durationOf(const QJsonObject &item)
{
    // Only a value above 0 wins: with "duration" 1500 and "duration_seconds" 0 the result is 1500.
    if (const auto seconds = numberOf(item.value(kDurationSeconds)); seconds && *seconds > 0)
        return *seconds;
    if (const auto d = numberOf(item.value(kDuration)))
        return *d;
    // Reached when "duration" is missing or unreadable; what is left is a "duration_seconds" of 0
    // or less, or 0 when that is unreadable too. Callers must therefore check the result before
    // dividing by it.
    return number(item, kDurationSeconds);
}

// Must see the episode after the local position was applied, or an episode finished on this device
// would be judged by the server's older position. Unlike keepMovie there is no separate test for a
// started episode: position and progress go to the threshold check as they are.
bool keepEpisode(const QJsonObject &ep)
{
    return WatchThresholds::isIncompleteItem(number(ep, kPosition), durationOf(ep), true, number(ep, kProgress));
}

// A movie counts as started when either value is above 0, so a row with position 0 and progress 12
// is still a candidate. One that has both at 0 is dropped before the completion check.
bool keepMovie(const QJsonObject &row)
{
    const double position = number(row, kPosition);
    const double progress = number(row, kProgress);
    if (progress <= 0 && position <= 0)
        return false;
    return !WatchThresholds::isEpisodeComplete(position, durationOf(row), false, progress);
}

// Absent when there is no user, no tracker or no title id, which lets callers fall back to the
// server's time without checking these themselves. An absent episode id is passed on as it is, as
// happens for a movie.
std::optional<QString> localTime(const Local &local, std::optional<qint64> titleId, std::optional<qint64> episodeId)
{
    if (!local.userId || !local.tracker || !titleId)
        return std::nullopt;
    return local.tracker->get(*local.userId, *titleId, episodeId);
}

// Orders the episodes by their time key (newest first), then position, then episode number;
// `timeOf` gives an episode's key.
template<typename TimeOf>
void sortEpisodesBy(QList<QJsonObject> &episodes, TimeOf timeOf)
{
    using Time = decltype(timeOf(std::declval<const QJsonObject &>()));
    // The sort keys are read once per episode and kept beside it, so the comparisons do not look
    // up and parse JSON values again and again.
    struct Keyed
    {
        Time time;
        double position;
        double episodeNumber;
        QJsonObject ep;
    };
    QList<Keyed> keyed;
    keyed.reserve(episodes.size());
    for (QJsonObject &ep : episodes) {
        Time t = timeOf(ep);
        // The key is taken before this line and the object is moved last: a braced list is
        // evaluated from left to right, so position and episode number are read while the object
        // still holds its values.
        keyed.append({std::move(t), number(ep, kPosition), number(ep, kEpisodeNumber), std::move(ep)});
    }
    // Each comparison is descending, and the next key counts only on a tie: with equal times,
    // position 300 comes before 120. Episodes equal in all three keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.time != b.time)
            return a.time > b.time;
        if (a.position != b.position)
            return a.position > b.position;
        return a.episodeNumber > b.episodeNumber;
    });
    // The list holds moved-from objects at this point, so it is emptied and refilled in sorted
    // order.
    episodes.clear();
    for (Keyed &k : keyed)
        episodes.append(std::move(k.ep));
}

// The episodes of one series, newest first: the local time of this device when there is one,
// else the episode's own time, else the series row's, compared as the texts they are.
void sortEpisodesByText(QList<QJsonObject> &episodes, std::optional<qint64> titleId, const QJsonValue &rowTime, const Local &local)
{
    sortEpisodesBy(episodes, [&](const QJsonObject &ep) {
        // An episode without a readable id skips the local look-up here and goes straight to the
        // server's times.
        const auto episodeId = integerOf(ep.value(kEpisodeId));
        if (const auto local_ = episodeId ? localTime(local, titleId, episodeId) : std::nullopt)
            return *local_;
        // Only a missing or null time falls back to the series row's; an empty text counts as the
        // episode's own time.
        if (ep.contains(kLastWatched) && !ep.value(kLastWatched).isNull())
            return textOf(ep.value(kLastWatched));
        return textOf(rowTime);
    });
}

// The same order with the times compared as instants: servers write "2024-05-01 10:00:00",
// the stores "2024-05-01T10:00:00.000Z".
void sortEpisodes(QList<QJsonObject> &episodes, std::optional<qint64> titleId, const QJsonValue &rowTime, const Local &local)
{
    sortEpisodesBy(episodes, [&](const QJsonObject &ep) -> qint64 {
        if (const auto local_ = localTime(local, titleId, integerOf(ep.value(kEpisodeId))))
            return cwTimestampMillis(*local_);
        // A time that is present but not a text gives 0, which puts the episode behind those with
        // a later instant.
        if (ep.contains(kLastWatched) && !ep.value(kLastWatched).isNull())
            return timeMillis(ep.value(kLastWatched));
        return timeMillis(rowTime);
    });
}

// Replaces a missing or null value only; the rest passes through in its own type, so the text "5"
// stays a text and has to be read back with number() or integer().
QJsonValue orZero(const QJsonObject &o, const QString &key)
{
    return o.contains(key) && !o.value(key).isNull() ? o.value(key) : QJsonValue(0);
}

// The counterpart of orZero for text fields: missing or null becomes an empty text, other values
// are not converted.
QJsonValue orEmpty(const QJsonObject &o, const QString &key)
{
    return o.contains(key) && !o.value(key).isNull() ? o.value(key) : QJsonValue(QString());
}

// A key the server left out stays in the item as null (an undefined value would drop it).
QJsonValue orNull(const QJsonValue &v)
{
    return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
}

QString nonEmpty(const QString &a, const QString &b)
{
    return a.isEmpty() ? b : a;
}

} // namespace

// ---- lenient readers ----

std::optional<double> numberOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        // The whole trimmed text must parse in the C locale, so "1325.7" is read and "1325,7" is
        // not. The finite check is still needed afterwards, because "inf" and "nan" parse
        // successfully.
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

std::optional<qint64> integerOf(const QJsonValue &value)
{
    // A whole number, or its text, is taken exactly over the whole 64-bit range; only a fraction
    // goes through the double, where the bound keeps the cast defined.
    if (const std::optional<qint64> exact = JsonRead::exactInteger(value))
        return exact;
    // The bound lies just under 2^53, up to which a double can hold each whole number. Truncation
    // goes towards zero: 1325.7 gives 1325 and -3.9 gives -3; anything beyond the bound is absent
    // instead of a wrong id or position.
    const auto d = numberOf(value);
    if (!d || std::fabs(*d) > 9.0e15)
        return std::nullopt;
    return qint64(std::trunc(*d));
}

// The fallback stands in for a missing key and for an unreadable value alike; a stored 0 is a
// valid number and is returned as 0.
double number(const QJsonObject &item, const QString &key, double fallback)
{
    return numberOf(item.value(key)).value_or(fallback);
}

qint64 integer(const QJsonObject &item, const QString &key, qint64 fallback)
{
    return integerOf(item.value(key)).value_or(fallback);
}

bool isSeries(const QJsonObject &item)
{
    // An absent number never equals 1, so an item without a readable "is_series" is treated as a
    // movie.
    return integerOf(item.value(QStringLiteral("is_series"))) == 1;
}

std::optional<qint64> episodeIdOf(const QJsonObject &item)
{
    const auto id = integerOf(item.value(kEpisodeId));
    if (!id || *id < 1)
        return std::nullopt;
    return id;
}

qint64 timeMillis(const QJsonValue &value)
{
    // Only texts are read as times. A JSON number is not taken as an epoch value; it gives 0 and
    // sorts as the oldest time.
    if (value.isString())
        return cwTimestampMillis(value.toString());
    return 0;
}

CatalogueIndex::CatalogueIndex(const QList<const QList<Movie> *> &lists)
{
    // The sum counts an id once for each list it appears in, so it is an upper bound that spares
    // the hash from growing during the inserts. Null list pointers are allowed and count as empty.
    qsizetype size = 0;
    for (const QList<Movie> *list : lists)
        size += list ? list->size() : 0;
    m_byId.reserve(size);
    // Walked from the end, so that of two titles with one id the earlier is inserted last and
    // stays: one hash operation per title instead of a look-up and an insert.
    for (auto list = lists.crbegin(); list != lists.crend(); ++list) {
        if (!*list)
            continue;
        // The hash stores the address of the title inside the caller's list, not a copy.
        // Destroying or reallocating that list leaves the pointers dangling.
        for (auto m = (*list)->crbegin(); m != (*list)->crend(); ++m)
            m_byId.insert(m->id, &*m);
    }
}

const Movie *CatalogueIndex::find(const QJsonValue &id) const
{
    // Returns before any text is built, so looking up in an empty index costs next to nothing.
    if (m_byId.isEmpty())
        return nullptr;
    const QString wanted = idText(id);
    if (wanted.isEmpty())
        return nullptr;
    bool ok = false;
    const qint64 n = wanted.toLongLong(&ok);
    // Only the text an id prints as matches it ("07" or "+7" is not the title 7).
    if (!ok || QString::number(n) != wanted)
        return nullptr;
    return find(n);
}

// ---- building ----

QJsonObject applyLocalPositionMirror(QJsonObject item, std::optional<qint64> titleId, const Local &local)
{
    if (!local.userId || !titleId || !local.positions)
        return item;
    // The record is looked up by user, title and episode; a movie has no episode id and is looked
    // up with that part absent.
    const auto record = local.positions->get(*local.userId, *titleId, integerOf(item.value(kEpisodeId)));
    if (!record)
        return item;
    // A missing position counts as 0 and a fraction is cut off, so 125.8 against a local 125
    // leaves the item alone. On a tie nothing is taken from the record, not even its duration.
    if (integer(item, kPosition) >= record->pos)
        return item;
    item.insert(kPosition, record->pos);
    qint64 duration = record->dur;
    // A record without a usable length borrows the item's own, which may also turn out to be 0.
    if (duration < 1)
        duration = qint64(durationOf(item));
    // Both duration keys get the same number, so readers agree whichever they look at first. A
    // local position of 600 in 2400 seconds gives progress 25, and a position past the end is held
    // at 100. Without a known length only the position is raised and the old progress stays.
    if (duration > 0) {
        item.insert(kDuration, duration);
        item.insert(kDurationSeconds, duration);
        item.insert(kProgress, std::clamp(double(record->pos) / double(duration) * 100.0, 0.0, 100.0));
    }
    return item;
}

QList<QJsonObject> flattenServerRows(const QList<QJsonObject> &rows, const QList<Movie> &catalogue, const Local &local)
{
    // The temporary index lives until the call returns, and the result holds no pointers into it.
    // The default rules are those of the home row.
    return flattenServerRows(rows, CatalogueIndex({&catalogue}), local, Rules{});
}

QList<QJsonObject> flattenServerRows(const QList<QJsonObject> &rows, const CatalogueIndex &catalogue, const Local &local,
                                     const Rules &rules)
{
    QList<QJsonObject> out;
    for (const QJsonObject &row : rows) {
        const bool series = isSeries(row);
        const std::optional<qint64> titleId = integerOf(row.value(kId));
        const Movie *title = catalogue.find(row.value(kId));
        // The catalogue's backdrop comes first and the row's own is the substitute, also when the
        // title is unknown. Series items use this value under either rule; only movies let the
        // rules decide.
        const QString backdrop = title && !title->backdropUrl.isEmpty() ? title->backdropUrl : textOf(row.value(kBackdrop));
        const QString ownOriginal = row.value(kOriginalTitle).isString() ? row.value(kOriginalTitle).toString() : QString();
        const QString original = !ownOriginal.isEmpty() ? ownOriginal : (title ? title->originalTitle.value_or(QString()) : QString());

        if (!series) {
            QJsonObject item = row;
            if (rules.movieArtworkFromCatalogue) {
                // Written even when empty, so the key is present in each movie item under this
                // rule.
                item.insert(kBackdrop, backdrop);
                if (ownOriginal.isEmpty())
                    item.insert(kOriginalTitle, original);
            } else {
                // Existing values stay. When the row's backdrop is empty, the chosen one can only
                // have come from the catalogue, so this fills a gap and never overwrites.
                if (ownOriginal.isEmpty() && !original.isEmpty())
                    item.insert(kOriginalTitle, original);
                if (textOf(item.value(kBackdrop)).isEmpty() && !backdrop.isEmpty())
                    item.insert(kBackdrop, backdrop);
            }
            // The local position has to go in before the check: a movie the server has halfway but
            // this device has finished must be judged by the later position.
            item = applyLocalPositionMirror(item, titleId, local);
            if (keepMovie(item))
                out.append(item);
            continue;
        }

        QList<QJsonObject> kept;
        const QJsonArray episodes = row.value(QStringLiteral("episodes")).toArray();
        for (const QJsonValue &v : episodes) {
            if (!v.isObject())
                continue;
            QJsonObject ep = applyLocalPositionMirror(v.toObject(), titleId, local);
            if (keepEpisode(ep))
                kept.append(ep);
        }
        if (rules.episodeTimesAsInstants)
            sortEpisodes(kept, titleId, row.value(kLastWatched), local);
        else
            sortEpisodesByText(kept, titleId, row.value(kLastWatched), local);
        // A series with no episode left to continue gives no item at all, and the shared fields
        // are not built for it.
        if (kept.isEmpty())
            continue;
        // What every episode row says of the series, made once: each row starts as a copy and
        // only sets its episode's values. A JSON object grows one key at a time, so most of a
        // row's cost is in adding keys; the episode's keys are there already (as null) and
        // each row's inserts replace their values.
        QJsonObject seriesFields;
        seriesFields.insert(kId, orNull(row.value(kId)));
        seriesFields.insert(kTitle, orNull(row.value(kTitle)));
        seriesFields.insert(kOriginalTitle, original);
        seriesFields.insert(kPoster, orNull(row.value(kPoster)));
        seriesFields.insert(kBackdrop, backdrop);
        seriesFields.insert(QStringLiteral("genre"), orNull(row.value(QStringLiteral("genre"))));
        seriesFields.insert(QStringLiteral("rating"), orNull(row.value(QStringLiteral("rating"))));
        seriesFields.insert(QStringLiteral("year"), orNull(row.value(QStringLiteral("year"))));
        seriesFields.insert(QStringLiteral("is_series"), 1);
        for (const QString &key : {kEpisodeId, kSeasonNumber, kEpisodeNumber, QStringLiteral("episode_title"), kProgress, kPosition,
                                   kDurationSeconds, kQuality, kLastWatched})
            seriesFields.insert(key, QJsonValue::Null);
        for (const QJsonObject &ep : kept) {
            QJsonObject item = seriesFields;
            item.insert(kEpisodeId, orNull(ep.value(kEpisodeId)));
            item.insert(kSeasonNumber, orZero(ep, kSeasonNumber));
            item.insert(kEpisodeNumber, orZero(ep, kEpisodeNumber));
            item.insert(QStringLiteral("episode_title"), orEmpty(ep, QStringLiteral("episode_title")));
            item.insert(kProgress, orZero(ep, kProgress));
            item.insert(kPosition, orZero(ep, kPosition));
            // The built episode item carries its length under "duration_seconds" only, the key
            // remainingMinutes reads.
            item.insert(kDurationSeconds, ep.contains(kDuration) ? ep.value(kDuration) : orZero(ep, kDurationSeconds));
            item.insert(kQuality, orEmpty(ep, kQuality));
            item.insert(kLastWatched, orNull(ep.contains(kLastWatched) ? ep.value(kLastWatched) : row.value(kLastWatched)));
            out.append(item);
        }
    }
    return out;
}

QList<QJsonObject> fromHomeData(const QList<Movie> &records, const QList<Movie> &catalogue, const Local &local)
{
    QList<QJsonObject> out;
    const CatalogueIndex index({&catalogue});
    for (const Movie &m : records) {
        const Movie *title = index.find(m.id);
        const QString backdrop = title && !title->backdropUrl.isEmpty() ? title->backdropUrl : m.backdropUrl;
        // The continue-watching quality wins whenever it is set, then the title's own, then an
        // empty text.
        const QString quality = m.cwQuality.value_or(m.quality.value_or(QString()));
        // What a film row and each episode row of a series say of the title itself.
        const auto titleFields = [&](int isSeries) {
            return QJsonObject{
                {kId, m.id},
                {kTitle, m.title},
                {kOriginalTitle, m.originalTitle.value_or(QString())},
                {kPoster, m.posterUrl},
                {kBackdrop, backdrop},
                {QStringLiteral("genre"), m.genre},
                {QStringLiteral("rating"), m.rating},
                {QStringLiteral("year"), m.year.value_or(QString())},
                {QStringLiteral("is_series"), isSeries},
            };
        };
        // A series record without episodes does not enter this branch; it goes through the film
        // path below and becomes a single item without an episode id.
        if (m.isSeries && !m.episodes.isEmpty()) {
            QList<QJsonObject> kept;
            for (const QJsonObject &raw : m.episodes) {
                QJsonObject ep = applyLocalPositionMirror(raw, m.id, local);
                if (keepEpisode(ep))
                    kept.append(ep);
            }
            // No series time is passed, so episodes with neither a local time nor their own share
            // one key and are ordered by position, then episode number.
            sortEpisodes(kept, m.id, QJsonValue(QString()), local);
            for (const QJsonObject &ep : kept) {
                QJsonObject item = titleFields(1);
                item.insert(kEpisodeId, orNull(ep.value(kEpisodeId)));
                item.insert(kSeasonNumber, orZero(ep, kSeasonNumber));
                item.insert(kEpisodeNumber, orZero(ep, kEpisodeNumber));
                item.insert(QStringLiteral("episode_title"), orEmpty(ep, QStringLiteral("episode_title")));
                item.insert(kProgress, orZero(ep, kProgress));
                item.insert(kPosition, orZero(ep, kPosition));
                item.insert(kDurationSeconds, ep.contains(kDuration) ? ep.value(kDuration) : orZero(ep, kDurationSeconds));
                item.insert(kQuality, nonEmpty(textOf(ep.value(kQuality)), quality));
                item.insert(kLastWatched, orEmpty(ep, kLastWatched));
                out.append(item);
            }
            // Skips the film path even when no episode was kept; otherwise a fully watched series
            // could come back as a film item.
            continue;
        }
        // A film item gets no "last_watched_at", so globalSort has only this device's time to
        // place it by.
        QJsonObject item = titleFields(0);
        item.insert(kEpisodeId, QJsonValue::Null);
        item.insert(kProgress, m.progress);
        item.insert(kPosition, m.position);
        item.insert(kDurationSeconds, m.durationSeconds);
        item.insert(kQuality, quality);
        item = applyLocalPositionMirror(item, m.id, local);
        if (keepMovie(item))
            out.append(item);
    }
    return out;
}

void globalSort(QList<QJsonObject> &items, const Local &local)
{
    if (!local.userId)
        return;
    struct Keyed
    {
        qint64 time;
        double position;
        double episodeNumber;
        qint64 id;
        QJsonObject item;
    };
    QList<Keyed> keyed;
    keyed.reserve(items.size());
    for (QJsonObject &item : items) {
        const std::optional<qint64> id = integerOf(item.value(kId));
        std::optional<QString> local_;
        if (id)
            local_ = localTime(local, id, integerOf(item.value(kEpisodeId)));
        // Both times go in together, so an item watched on this device moves forward even when the
        // server's row still has the older time.
        const qint64 t = cwEffectiveTimeMillis(textOf(item.value(kLastWatched)), local_);
        // The item is moved in the last place, after its keys were read. An item without a
        // readable id gets 0 and comes after positive ids when all else is equal.
        keyed.append({t, number(item, kPosition), number(item, kEpisodeNumber), id.value_or(0), std::move(item)});
    }
    // Example: two items with the same time and position 300 are ordered by episode number, 5
    // before 4; two movies, which have no number, are then ordered by id, 90 before 12.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.time != b.time)
            return a.time > b.time;
        if (a.position != b.position)
            return a.position > b.position;
        if (a.episodeNumber != b.episodeNumber)
            return a.episodeNumber > b.episodeNumber;
        return a.id > b.id;
    });
    items.clear();
    for (Keyed &k : keyed)
        items.append(std::move(k.item));
}

void removeHidden(QList<QJsonObject> &items, const QStringList &hidden)
{
    if (hidden.isEmpty())
        return;
    // The set makes each item one hash probe instead of a scan of the hidden list. The identity is
    // built by the same function the store offers, so hiding "12::340" removes that episode and
    // leaves the others of title 12.
    const QSet<QString> set(hidden.begin(), hidden.end());
    items.removeIf([&](const QJsonObject &item) { return set.contains(CwHiddenStore::buildId(item)); });
}

bool applyPersistedBackdrops(QList<QJsonObject> &items, const CwBackdropStore &store)
{
    bool changed = false;
    for (QJsonObject &item : items) {
        // Only empty backdrops are filled here, as in enrichArtwork, so when both steps run on a
        // list the earlier one decides the picture.
        if (!textOf(item.value(kBackdrop)).isEmpty())
            continue;
        const qint64 id = integer(item, kId);
        // A missing or unreadable id reads as 0 and is skipped along with negative ones.
        if (id <= 0)
            continue;
        const QString url = store.urlFor(id);
        if (!url.isEmpty()) {
            item.insert(kBackdrop, url);
            changed = true;
        }
    }
    return changed;
}

bool enrichArtwork(QList<QJsonObject> &items, const QList<const QList<Movie> *> &catalogues, CwBackdropStore *store)
{
    const QList<Movie> *catalogue = nullptr;
    // Just the first list that has any titles is used: an id missing from it is not searched for
    // in the lists after it. To search several lists, build a CatalogueIndex over them and call
    // the other overload.
    for (const QList<Movie> *c : catalogues) {
        if (c && !c->isEmpty()) {
            catalogue = c;
            break;
        }
    }
    if (!catalogue)
        return false;
    return enrichArtwork(items, CatalogueIndex({catalogue}), store, Rules{});
}

bool enrichArtwork(QList<QJsonObject> &items, const CatalogueIndex &catalogue, CwBackdropStore *store, const Rules &rules)
{
    if (catalogue.isEmpty())
        return false;
    bool changed = false;
    for (QJsonObject &item : items) {
        const Movie *title = catalogue.find(item.value(kId));
        if (!title)
            continue;
        // Unlike the poster below, a backdrop the item already has is kept even when the
        // catalogue's differs.
        if (textOf(item.value(kBackdrop)).isEmpty() && !title->backdropUrl.isEmpty()) {
            item.insert(kBackdrop, title->backdropUrl);
            // Ids of 0 or less are not stored; applyPersistedBackdrops would skip them when
            // reading back.
            if (store && title->id > 0)
                store->put(title->id, title->backdropUrl);
            changed = true;
        }
        // The catalogue's poster replaces a different one, not just an empty one. Comparing first
        // keeps the result false when nothing really changed, so a second run over the same items
        // reports no change.
        if (!title->posterUrl.isEmpty() && textOf(item.value(kPoster)) != title->posterUrl) {
            item.insert(kPoster, title->posterUrl);
            changed = true;
        }
        const QString original = title->originalTitle.value_or(QString());
        if (rules.artworkFillsOriginalTitle && textOf(item.value(kOriginalTitle)).isEmpty() && !original.isEmpty()) {
            item.insert(kOriginalTitle, original);
            changed = true;
        }
    }
    return changed;
}

// ---- card ----

int remainingMinutes(const QJsonObject &item)
{
    const qint64 position = integer(item, kPosition);
    const qint64 duration = integer(item, kDurationSeconds);
    // Covers an unknown length and a position at or past the end, so the subtraction below has a
    // positive result.
    if (duration <= 0 || position >= duration)
        return 0;
    // A position before the start counts from the start; the minutes are rounded up without
    // adding to a value that may sit at the top of the range, and held within int.
    const qint64 left = duration - std::max<qint64>(0, position);
    // Position 125 of 600 leaves 475 seconds: 7 full minutes and a rest of 55, so 8. Exactly 60
    // seconds left gives 1.
    const qint64 minutes = left / 60 + (left % 60 != 0 ? 1 : 0);
    return int(std::min<qint64>(minutes, std::numeric_limits<int>::max()));
}

QString episodeLabel(const QJsonObject &item)
{
    if (!isSeries(item))
        return {};
    const qint64 season = integer(item, kSeasonNumber);
    const qint64 episode = integer(item, kEpisodeNumber);
    // Hidden only when neither number is above 0; season 0 with episode 5 still gives a label,
    // with the 0 shown.
    if (season <= 0 && episode <= 0)
        return {};
    return QStringLiteral("ف ") + QString::number(season) + QStringLiteral(" · ق ") + QString::number(episode);
}

QString displayTitle(const QJsonObject &item)
{
    const QString original = textOf(item.value(kOriginalTitle));
    return original.isEmpty() ? textOf(item.value(kTitle)) : original;
}

double progressFraction(const QJsonObject &item)
{
    // Progress 45 gives 0.45; values outside 0 to 100 are held at the ends, and a missing one
    // gives 0.
    return std::clamp(number(item, kProgress) / 100.0, 0.0, 1.0);
}

// ---- opening ----

QVariantMap playerArguments(const QJsonObject &item, const Movie &details, bool withEpisodeNumbers)
{
    const auto episodeId = episodeIdOf(item);
    QVariantMap args;
    args.insert(QStringLiteral("movie"), QVariant::fromValue(details));
    // The key is always in the map; for a movie, or an episode id below 1, its value is an invalid
    // QVariant.
    args.insert(QStringLiteral("episode_id"), episodeId && isSeries(item) ? QVariant(*episodeId) : QVariant());
    args.insert(QStringLiteral("quality"), textOf(item.value(kQuality)));
    // The player reads the start position in milliseconds; the item holds whole seconds.
    args.insert(QStringLiteral("start_position"), std::max<qint64>(0, integer(item, kPosition)) * 1000);
    if (withEpisodeNumbers) {
        args.insert(QStringLiteral("season_number"), integer(item, kSeasonNumber));
        args.insert(QStringLiteral("episode_number"), integer(item, kEpisodeNumber));
    }
    return args;
}

Movie offlineMovie(const QJsonObject &item, std::optional<qint64> episodeId)
{
    Movie m;
    const QJsonValue id = item.value(kId);
    // For an episode the record carries the episode's id, not the series'. Without one the title's
    // id is used, but only when it is a JSON number; a text id gives 0.
    m.id = episodeId ? *episodeId : (id.isDouble() ? integerOf(id).value_or(0) : 0);
    m.title = textOf(item.value(kTitle));
    m.posterUrl = textOf(item.value(kPoster));
    m.backdropUrl = textOf(item.value(kBackdrop));
    const QString quality = textOf(item.value(kQuality));
    // An empty quality leaves the optional unset, so readers can tell "not known" from a value.
    if (!quality.isEmpty())
        m.quality = quality;
    m.videoUrl = textOf(item.value(QStringLiteral("offline_path")));
    // Decided by the episode id passed in, not by the item's "is_series".
    m.isSeries = episodeId.has_value();
    return m;
}

QVariantMap offlinePlayerArguments(const QJsonObject &item, std::optional<qint64> episodeId)
{
    const QJsonValue id = item.value(kId);
    const QString title = textOf(item.value(kTitle));
    QVariantMap args;
    args.insert(QStringLiteral("movie"), QVariant::fromValue(offlineMovie(item, episodeId)));
    // For a movie these three keys are left out altogether, whereas playerArguments always
    // includes "episode_id".
    if (episodeId) {
        args.insert(QStringLiteral("episode_id"), *episodeId);
        args.insert(QStringLiteral("season_number"), integer(item, kSeasonNumber));
        args.insert(QStringLiteral("episode_number"), integer(item, kEpisodeNumber));
    }
    args.insert(QStringLiteral("start_position"), std::max<qint64>(0, integer(item, kPosition)) * 1000);
    args.insert(QStringLiteral("quality"), textOf(item.value(kQuality)));
    args.insert(QStringLiteral("offline"), true);
    // The record in "movie" holds the episode's id when there is one, so the title's own id
    // travels separately here. For a movie both are the same number.
    args.insert(QStringLiteral("offline_series_id"), id.isDouble() ? integerOf(id).value_or(0) : 0);
    // Filled only for an episode; "offline_row_title" carries the title in both cases.
    args.insert(QStringLiteral("offline_series_title"), episodeId ? title : QString());
    args.insert(QStringLiteral("offline_row_title"), title);
    args.insert(QStringLiteral("offline_ask_resume"), true);
    return args;
}

Movie movieFromItem(const QJsonObject &item, const ServerConfig &server)
{
    // The item's numbers may be texts, which the record refuses: normalise the keys it reads
    // strictly, then fall back to the bare id and title.
    QJsonObject clean = item;
    // The work is done on a copy, so the caller's item keeps its original types. A text "1325"
    // becomes the number 1325, and a missing or unreadable value becomes 0.
    clean.insert(kId, integer(item, kId));
    for (const QString &key : {kPosition, kDurationSeconds})
        clean.insert(key, integer(item, key));
    clean.insert(kProgress, number(item, kProgress));
    clean.insert(QStringLiteral("rating"), number(item, QStringLiteral("rating")));
    clean.insert(QStringLiteral("is_series"), isSeries(item) ? 1 : 0);
    try {
        return Movie::fromJson(clean, server);
    } catch (const std::exception &) {
        // When the record still refuses the item, a minimal one is built so that the title page
        // has something to open with. Progress, position and rating stay at the record's defaults,
        // and the picture paths are resolved against the server here because fromJson did not
        // finish.
        Movie m;
        m.id = integer(item, kId);
        m.title = textOf(item.value(kTitle));
        m.posterUrl = server.absoluteMediaUrl(textOf(item.value(kPoster)));
        m.backdropUrl = server.absoluteMediaUrl(textOf(item.value(kBackdrop)));
        m.isSeries = isSeries(item);
        return m;
    }
}

} // namespace cw_items
