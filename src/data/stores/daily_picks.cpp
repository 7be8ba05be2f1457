/*
 * Chooses up to two titles per category for the local day and stores the choice in Preferences, so
 * a restart shows the same ones. load() and setCandidatePools() may come in either order: both end
 * in maybeRotate(), which replaces the saved ids only after the stored state is read and all three
 * pools have been given. picksForIndices() maps the saved ids back to positions in the caller's
 * pool and falls back to pickIndices() when no saved id applies. That fallback depends only on the
 * pool and the day, so it is repeatable as well.
 */
#include "daily_picks.h"

#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/preferences.h"
#include "foundation/store_json.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace {

// A value that is no array gives an empty list, and an entry that is no number or has no 64-bit
// integer is skipped, so one bad id costs only itself.
QList<qint64> intList(const QJsonValue &v)
{
    QList<qint64> out;
    if (!v.isArray())
        return out;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isDouble())
            continue;
        if (const std::optional<qint64> id = JsonRead::integerFrom(item.toDouble(), JsonRead::Fraction::Truncate))
            out.append(*id);
    }
    return out;
}

QJsonArray toArray(const QList<qint64> &ids)
{
    QJsonArray a;
    for (qint64 id : ids)
        a.append(id);
    return a;
}

} // namespace

DailyPicks::DailyPicks(Preferences *prefs, Clock *clock)
    : m_prefs(prefs)
    , m_clock(clock)
{
}

quint64 DailyPicks::fnv1a64(const QString &text)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

qint64 DailyPicks::dailyKey(qint64 titleId, qint64 dayIndex)
{
    // The '#' keeps the two numbers apart: title 1 on day 23 gives "1#23" and title 12 on day 3
    // gives "12#3", which would both be "123" without it.
    quint64 z = fnv1a64(QString::number(titleId) + QLatin1Char('#') + QString::number(dayIndex));
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ULL;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebULL;
    z ^= z >> 31;
    // Keys with the top bit set turn negative and sort first, so the signedness is part of the
    // daily order.
    return static_cast<qint64>(z);
}

qint64 DailyPicks::dayIndexOf(qint64 msSinceEpoch)
{
    // The local date decides, not elapsed 24-hour blocks: at UTC+3, 22:00 UTC on 1970-01-01 is
    // already 2 January, so the index is 1.
    const QDate localDate = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime).date();
    return QDate(1970, 1, 1).daysTo(localDate);
}

qint64 DailyPicks::currentDayIndex() const
{
    return dayIndexOf(m_clock->nowMs());
}

QList<qint64> DailyPicks::savedIds(int category) const
{
    return category == Movies ? m_movieIds : category == Series ? m_seriesIds : m_animeIds;
}

QList<qint64> &DailyPicks::idsOf(int category)
{
    return category == Movies ? m_movieIds : category == Series ? m_seriesIds : m_animeIds;
}

void DailyPicks::load()
{
    if (m_loaded)
        return;
    const StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, QString::fromLatin1(kKey));
    const QJsonObject &o = stored.object;
    if (!o.isEmpty()) {
        const QJsonValue day = o.value(QStringLiteral("day"));
        const bool dayOk = day.isUndefined() || day.isNull()
            || (day.isDouble() && day.toDouble() == std::trunc(day.toDouble()));
        if (dayOk) {
            // A day beyond the 64-bit range reads as no saved day, as an absent one does.
            if (day.isDouble())
                m_day = JsonRead::integerFrom(day.toDouble());
            m_movieIds = intList(o.value(QStringLiteral("movies")));
            m_seriesIds = intList(o.value(QStringLiteral("series")));
            m_animeIds = intList(o.value(QStringLiteral("anime")));
        } else {
            qCWarning(lcStores) << "DailyPicks: the saved day is not an integer - saved picks ignored";
        }
    }
    // Must be set before maybeRotate(), which does nothing while it is false; it is set even when
    // nothing usable was stored.
    m_loaded = true;
    maybeRotate();
}

void DailyPicks::setCandidatePools(const QList<DailyPickCandidate> &movies, const QList<DailyPickCandidate> &series,
                                   const QList<DailyPickCandidate> &anime, bool fromFinalAnswer)
{
    m_moviePool = movies;
    m_seriesPool = series;
    m_animePool = anime;
    // Only ever raised: later pools that are not final do not take it back.
    if (fromFinalAnswer)
        m_poolsReady = true;
    maybeRotate();
}

QList<int> DailyPicks::pickIndices(const QList<DailyPickCandidate> &pool) const
{
    if (pool.isEmpty())
        return {};
    QList<int> base;
    for (int i = 0; i < pool.size(); ++i) {
        if (pool.at(i).hasLinks)
            base.append(i);
    }
    // Each filter applies only if it leaves two titles. With five titles of which one has links,
    // all five stay; with three linked of which one is illustrated, the three linked ones stay.
    if (base.size() < 2) {
        base.clear();
        for (int i = 0; i < pool.size(); ++i)
            base.append(i);
    }
    QList<int> candidates;
    for (int i : base) {
        if (pool.at(i).illustrated)
            candidates.append(i);
    }
    if (candidates.size() < 2)
        candidates = base;

    const qint64 day = currentDayIndex();
    QList<std::pair<qint64, int>> keyed;
    keyed.reserve(candidates.size());
    for (int i : candidates)
        keyed.append({dailyKey(pool.at(i).id, day), i});
    // Equal keys fall back to the title id, so the choice does not depend on the order of the
    // pool.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return pool.at(a.second).id < pool.at(b.second).id;
    });
    QList<int> out;
    for (int k = 0; k < keyed.size() && k < 2; ++k)
        out.append(keyed.at(k).second);
    return out;
}

void DailyPicks::maybeRotate()
{
    const qint64 today = currentDayIndex();
    if (!m_loaded || m_day == today)
        return;
    if (!m_day && !m_poolsReady)
        return;
    if (!m_moviePool || !m_seriesPool || !m_animePool)
        return;
    // Returning before m_day is set leaves the rotation open for a later, filled delivery.
    if (m_moviePool->isEmpty() && m_seriesPool->isEmpty() && m_animePool->isEmpty())
        return;
    // A category with an empty pool keeps its earlier ids, which then count as today's.
    auto rotate = [&](const QList<DailyPickCandidate> &pool, QList<qint64> &ids) {
        if (pool.isEmpty())
            return;
        ids.clear();
        for (int i : pickIndices(pool))
            ids.append(pool.at(i).id);
    };
    rotate(*m_moviePool, m_movieIds);
    rotate(*m_seriesPool, m_seriesIds);
    rotate(*m_animePool, m_animeIds);
    m_day = today;
    persist();
}

void DailyPicks::persist()
{
    QJsonObject o;
    o.insert(QStringLiteral("day"), m_day ? QJsonValue(*m_day) : QJsonValue());
    o.insert(QStringLiteral("movies"), toArray(m_movieIds));
    o.insert(QStringLiteral("series"), toArray(m_seriesIds));
    o.insert(QStringLiteral("anime"), toArray(m_animeIds));
    StoreJson::writeObject(m_prefs, QString::fromLatin1(kKey), o);
}

QList<int> DailyPicks::picksForIndices(const QList<DailyPickCandidate> &pool, int category)
{
    if (!m_loaded)
        return pickIndices(pool);
    // Midnight may have passed since the last rotation. If rotating is not possible yet, the
    // answer is computed from the given pool and not saved.
    if (m_day != currentDayIndex()) {
        maybeRotate();
        if (m_day != currentDayIndex())
            return pickIndices(pool);
    }
    const QList<qint64> &saved = idsOf(category);
    if (!saved.isEmpty()) {
        QHash<qint64, int> byId;
        for (int i = 0; i < pool.size(); ++i)
            byId.insert(pool.at(i).id, i); // a later title with the same id wins
        QList<int> out;
        // Keeps the saved order and drops ids missing from this pool; a single match is enough to
        // be returned without topping up.
        for (qint64 id : saved) {
            const auto it = byId.constFind(id);
            if (it != byId.cend())
                out.append(*it);
        }
        if (!out.isEmpty())
            return out.mid(0, 2);
    }
    return pickIndices(pool);
}
