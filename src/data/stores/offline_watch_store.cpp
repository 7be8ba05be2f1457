/*
 * Remembers how far each downloaded movie or episode was watched and merges that into the
 * continue-watching rows. OfflineWatchStore holds one loaded user in a map plus a separate list of
 * keys; both have to change together, because all() and persist() walk the list and look each key
 * up in the map. record() and remove() rewrite the user's whole stored text from memory, so that
 * user must be loaded first. mergeOfflineIntoCwFlat() then edits the given rows in place from such
 * records. The time functions at the end turn differing time texts into comparable UTC
 * milliseconds, trying a fixed-layout reader before a regular expression.
 */
#include "offline_watch_store.h"

#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/preferences.h"
#include "foundation/store_json.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The member order persist() writes an entry in, the same as the order in which record() fills it.
const QStringList &recordKeyOrder()
{
    static const QStringList order{
        QStringLiteral("kind"), QStringLiteral("content_id"), QStringLiteral("pos"), QStringLiteral("dur"),
        QStringLiteral("at"), QStringLiteral("title"), QStringLiteral("row_title"), QStringLiteral("poster"),
        QStringLiteral("backdrop"), QStringLiteral("series_id"), QStringLiteral("season"), QStringLiteral("episode"),
        QStringLiteral("path"), QStringLiteral("quality")};
    return order;
}

// An integer taken unchanged, another number truncated, a text parsed; `fallback` otherwise.
qint64 leniantInt(const QJsonValue &v, qint64 fallback)
{
    if (v.isDouble())
        return JsonRead::integerFrom(v.toDouble(), JsonRead::Fraction::Truncate).value_or(fallback);
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

qint64 idAsInt(const QJsonValue &v)
{
    // -1 stands for an unreadable id. It cannot match a recorded item, since record() accepts only
    // content ids above 0.
    return leniantInt(v, -1);
}

bool isTrue(const QJsonValue &v)
{
    // Only a JSON true counts; the number 1 or the text "true" does not.
    return v.isBool() && v.toBool();
}

// Decides whether a row and a record mean the same download. Movie and episode ids may coincide,
// so the kind is compared before the id, and an episode is matched by "episode_id" because "id"
// holds its series.
bool isSameOfflineItem(const QJsonObject &row, const OfflineWatchRecord &r)
{
    if (!isTrue(row.value(QStringLiteral("from_downloads"))))
        return false;
    if (r.isEpisode()) {
        return idAsInt(row.value(QStringLiteral("is_series"))) == 1
            && idAsInt(row.value(QStringLiteral("episode_id"))) == r.contentId;
    }
    // A row without a readable "is_series" gives -1 here and so counts as a movie.
    return idAsInt(row.value(QStringLiteral("is_series"))) != 1 && idAsInt(row.value(QStringLiteral("id"))) == r.contentId;
}

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // Years are counted from March, which puts the leap day at the end: January and February
    // belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Division cuts towards zero, so negative years are shifted by 399 first to land in the right
    // 400-year block: year -1 gives era -1, not 0.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before the month: 0, 31, 61,
    // 92 and so on.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 itself: era 4, year 369 of it, day 306, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ cuts the quotient towards zero, so it is lowered by one when the signs differ and a
    // remainder is left: -1 / 12 gives 0, floorDiv(-1, 12) gives -1.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The instant of the fields read as UTC. Out-of-range fields roll over into the next unit.
qint64 fieldsMillis(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second, qint64 micros)
{
    // Normalise the month first, then count days; the other fields simply add up.
    year += floorDiv(month - 1, 12);
    // Month 0 of 2024 becomes month 12 of 2023: floorDiv(-1, 12) is -1, which lowers the year, and
    // -1 + 12 + 1 is 12.
    month = (month - 1) - floorDiv(month - 1, 12) * 12 + 1;
    // The day is added as a distance from the first of the month, so 31 April becomes 1 May and
    // day 0 the last day of the month before.
    const qint64 days = daysFromCivil(year, month, 1) + (day - 1);
    return days * 86400000LL + hour * 3600000LL + minute * 60000LL + second * 1000LL + micros / 1000;
}

// The two forms servers and the stores write almost always, "2024-05-01 10:00:00" and
// "2024-05-01T10:00:00.000Z" (a fraction and the Z optional), read as UTC without the regular
// expression: the continue-watching order reads one per row. Anything else is left to it.
std::optional<qint64> plainUtcMillis(const QString &s)
{
    // 19 is the length of "2024-05-01 10:00:00"; the fixed positions up to 18 read below rely on
    // this check.
    if (s.size() < 19)
        return std::nullopt;
    const auto digit = [&s](qsizetype i) -> int {
        const char16_t c = s.at(i).unicode();
        return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
    };
    // Gives -1 as soon as one character is no ASCII digit; real values are never negative, so the
    // two cannot be confused.
    const auto field = [&](qsizetype from, qsizetype count) -> qint64 {
        qint64 n = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const int d = digit(i);
            if (d < 0)
                return -1;
            n = n * 10 + d;
        }
        return n;
    };
    const char16_t separator = s.at(10).unicode();
    if (s.at(4) != u'-' || s.at(7) != u'-' || (separator != u'T' && separator != u' ') || s.at(13) != u':' || s.at(16) != u':')
        return std::nullopt;
    const qint64 year = field(0, 4);
    const qint64 month = field(5, 2);
    const qint64 day = field(8, 2);
    const qint64 hour = field(11, 2);
    const qint64 minute = field(14, 2);
    const qint64 second = field(17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype i = 19;
    qint64 micros = 0;
    if (i < s.size() && (s.at(i) == u'.' || s.at(i) == u',')) {
        const qsizetype first = ++i;
        while (i < s.size() && digit(i) >= 0)
            ++i;
        if (i == first)
            return std::nullopt;
        // Takes exactly six digits, filling up with zeros and ignoring further ones: ".5" gives
        // 500000 and ".1234567" gives 123456.
        for (qsizetype k = 0; k < 6; ++k)
            micros = micros * 10 + (first + k < i ? digit(first + k) : 0);
    }
    if (i < s.size() && (s.at(i) == u'Z' || s.at(i) == u'z'))
        ++i;
    // Anything left over, such as the offset "+03:00", sends the text to the regular expression.
    // Ignoring it here would shift the time by that offset.
    if (i != s.size())
        return std::nullopt;
    return fieldsMillis(year, month, day, hour, minute, second, micros);
}

// The ISO 8601 grammar that server and store times are read with. Out-of-range fields roll
// over into the next unit (month 13 is January of the next year), as the writers expect.
std::optional<qint64> parseIsoMillis(const QString &text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the whole zone, 9 its sign,
    // 10 and 11 its hours and minutes. The separators are optional, so "20240501T1000Z" matches
    // too, but a zone is accepted only after a time.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Parts left out count as 0: "2024-05-01T10Z" is 10:00:00.
    auto num = [&](int group) -> qint64 { return m.captured(group).isEmpty() ? 0 : m.captured(group).toLongLong(); };
    const qint64 year = num(1);
    const qint64 month = num(2);
    const qint64 day = num(3);
    const qint64 hour = num(4);
    const qint64 minute = num(5);
    const qint64 second = num(6);
    qint64 micros = 0;
    const QString fraction = m.captured(7);
    // The same six-digit rule as in plainUtcMillis(), so both readers give equal results for equal
    // fractions.
    for (int i = 0; i < 6; ++i)
        micros = micros * 10 + (i < fraction.size() ? fraction.at(i).digitValue() : 0);

    qint64 ms = fieldsMillis(year, month, day, hour, minute, second, micros);

    const bool hasZone = !m.captured(8).isEmpty();
    if (hasZone) {
        if (!m.captured(9).isEmpty()) {
            const qint64 offsetMin = num(10) * 60 + num(11);
            // The offset says how far the fields are ahead of UTC, so it is subtracted:
            // 10:00+03:00 is 07:00 UTC, and 10:00-05:30 is 15:30 UTC.
            ms -= (m.captured(9) == QLatin1String("-") ? -offsetMin : offsetMin) * 60000LL;
        }
        return ms;
    }
    // No zone: the fields are local time.
    const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    // asUtc only carries the fields after their rollover; its date and clock time are read again
    // here as local time.
    const QDateTime local(asUtc.date(), asUtc.time(), Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local.toMSecsSinceEpoch();
}

} // namespace

// ---- OfflineWatchRecord ----

OfflineWatchRecord OfflineWatchRecord::fromMap(const QJsonObject &o)
{
    // Missing or unreadable numbers become 0, so a damaged entry still gives a record.
    auto intOf = [&](const char *k) { return leniantInt(o.value(QLatin1String(k)), 0); };
    auto textOf = [&](const char *k) { return JsonRead::text(o.value(QLatin1String(k))); };
    OfflineWatchRecord r;
    r.kind = JsonRead::text(o.value(QStringLiteral("kind")), QStringLiteral("movie"));
    r.contentId = intOf("content_id");
    r.pos = intOf("pos");
    r.dur = intOf("dur");
    r.at = textOf("at");
    r.title = textOf("title");
    r.poster = textOf("poster");
    r.backdrop = textOf("backdrop");
    r.seriesId = intOf("series_id");
    r.season = intOf("season");
    r.episode = intOf("episode");
    r.path = textOf("path");
    r.quality = textOf("quality");
    return r;
}

// ---- OfflineWatchStore ----

OfflineWatchStore::OfflineWatchStore(Preferences *prefs, Clock *clock)
    : m_prefs(prefs)
    , m_clock(clock)
{
}

QString OfflineWatchStore::storeKey(qint64 userId)
{
    return QStringLiteral("offline_watch_") + QString::number(userId);
}

QString OfflineWatchStore::entryKey(qint64 contentId, bool isEpisode)
{
    // The prefix keeps a movie and an episode with the same number apart: "movie:12" and "ep:12".
    return (isEpisode ? QStringLiteral("ep:") : QStringLiteral("movie:")) + QString::number(contentId);
}

void OfflineWatchStore::init(qint64 userId)
{
    if (m_loadedUserId == userId && !m_cache.isEmpty())
        return;
    const StoreJson::ReadResult stored = StoreJson::readObject(m_prefs, storeKey(userId));
    m_cache.clear();
    m_order.clear();
    // Follows the member order of the stored text, which QJsonObject does not keep. A key listed
    // twice is taken once, so m_order stays free of duplicates.
    for (const QString &key : stored.order) {
        if (m_cache.contains(key) || !stored.object.contains(key))
            continue;
        const QJsonValue v = stored.object.value(key);
        if (!v.isObject())
            qCWarning(lcStores) << "OfflineWatchStore: entry" << key << "is not an object - read as empty";
        // An entry that is no object keeps its key and place with an empty value, which get() and
        // all() pass over.
        m_cache.insert(key, v.toObject());
        m_order.append(key);
    }
    m_loadedUserId = userId;
}

void OfflineWatchStore::record(qint64 userId, const OfflineWatchEntry &e)
{
    if (userId <= 0 || e.contentId <= 0)
        return;
    // persist() writes out everything in memory under this user's key. Without this load, the
    // stored entries of the user would be replaced by those of whoever was loaded before.
    init(userId);
    QJsonObject o;
    o.insert(QStringLiteral("kind"), e.isEpisode ? QStringLiteral("ep") : QStringLiteral("movie"));
    o.insert(QStringLiteral("content_id"), e.contentId);
    o.insert(QStringLiteral("pos"), e.position);
    o.insert(QStringLiteral("dur"), e.duration);
    o.insert(QStringLiteral("at"), m_clock->nowIsoUtc());
    o.insert(QStringLiteral("title"), e.title);
    o.insert(QStringLiteral("row_title"), e.rowTitle);
    o.insert(QStringLiteral("poster"), e.poster);
    o.insert(QStringLiteral("backdrop"), e.backdrop);
    o.insert(QStringLiteral("series_id"), e.seriesId);
    o.insert(QStringLiteral("season"), e.seasonNumber);
    o.insert(QStringLiteral("episode"), e.episodeNumber);
    o.insert(QStringLiteral("path"), e.filePath);
    o.insert(QStringLiteral("quality"), e.quality);
    const QString key = entryKey(e.contentId, e.isEpisode);
    // An item recorded again keeps its place, so the order is that of first recording. The entry
    // itself is replaced as a whole.
    if (!m_cache.contains(key))
        m_order.append(key);
    m_cache.insert(key, o);
    persist(userId);
}

std::optional<OfflineWatchRecord> OfflineWatchStore::get(qint64 userId, qint64 contentId, bool isEpisode) const
{
    // A const read does not load anything; for a user who is not loaded the answer is empty until
    // init() has run.
    if (m_loadedUserId != userId)
        return std::nullopt;
    const auto it = m_cache.constFind(entryKey(contentId, isEpisode));
    if (it == m_cache.cend() || it->isEmpty())
        return std::nullopt;
    return OfflineWatchRecord::fromMap(*it);
}

void OfflineWatchStore::remove(qint64 userId, qint64 contentId, bool isEpisode)
{
    // Needed before persist() for the same reason as in record(): the text is rebuilt from memory
    // alone.
    if (m_loadedUserId != userId)
        init(userId);
    const QString key = entryKey(contentId, isEpisode);
    m_cache.remove(key);
    // A key left in the order would still be written by persist(), with an empty value from the
    // map.
    m_order.removeAll(key);
    persist(userId);
}

QList<OfflineWatchRecord> OfflineWatchStore::all(qint64 userId) const
{
    QList<OfflineWatchRecord> out;
    if (m_loadedUserId != userId)
        return out;
    for (const QString &key : m_order) {
        const QJsonObject o = m_cache.value(key);
        if (!o.isEmpty())
            out.append(OfflineWatchRecord::fromMap(o));
    }
    return out;
}

void OfflineWatchStore::persist(qint64 userId)
{
    // Built by hand so that the members keep their order (QJsonObject would sort them).
    QByteArray text("{");
    for (const QString &key : m_order) {
        // More than the opening brace is present, so an earlier member needs a comma after it.
        if (text.size() > 1)
            text.append(',');
        text.append(StoreJson::quoted(key));
        text.append(':');
        text.append(StoreJson::orderedText(recordKeyOrder(), m_cache.value(key)));
    }
    text.append('}');
    m_prefs->setString(storeKey(userId), QString::fromUtf8(text));
}

// ---- continue watching ----

QList<QJsonObject> &mergeOfflineIntoCwFlat(QList<QJsonObject> &rows, const QList<OfflineWatchRecord> &records)
{
    // Only rows of downloaded files can match a record; their places, in order, are found once
    // instead of reading every server row again for every record.
    QList<int> offlineRows;
    for (int i = 0; i < rows.size(); ++i) {
        if (isTrue(rows.at(i).value(QStringLiteral("from_downloads"))))
            offlineRows.append(i);
    }
    for (const OfflineWatchRecord &r : records) {
        // Below 5 seconds a record is passed over completely: it adds no row and leaves an
        // existing one untouched.
        if (r.pos < 5)
            continue;
        int found = -1;
        qsizetype foundAt = -1;
        for (qsizetype k = 0; k < offlineRows.size(); ++k) {
            if (isSameOfflineItem(rows.at(offlineRows.at(k)), r)) {
                found = offlineRows.at(k);
                foundAt = k;
                break;
            }
        }
        const double progress = r.dur > 0 ? double(r.pos) / double(r.dur) * 100.0 : 0.0;
        // Whichever limit is reached first ends the item. At 7200 seconds that is 95 percent
        // (6840, before 7140); at 600 seconds it is the last minute (540, before 570). The two
        // meet at 1200 seconds, and an unknown duration never counts as finished.
        const bool finished = r.dur >= 1 && (progress >= 95 || r.pos >= r.dur - 60);
        const double clamped = std::clamp(progress, 0.0, 100.0);

        if (finished) {
            if (found >= 0) {
                rows.removeAt(found);
                offlineRows.removeAt(foundAt);
                // The rows behind the removed one have moved up by one. offlineRows is ascending,
                // so exactly the places from foundAt on need lowering: {1, 4, 6} without row 4
                // becomes {1, 5}.
                for (qsizetype k = foundAt; k < offlineRows.size(); ++k)
                    --offlineRows[k];
            }
            continue;
        }
        if (found < 0) {
            QJsonObject row;
            // An episode's row carries the series id here and its own id in "episode_id", the
            // layout isSameOfflineItem() compares against.
            row.insert(QStringLiteral("id"), r.isEpisode() ? r.seriesId : r.contentId);
            row.insert(QStringLiteral("title"), r.title);
            row.insert(QStringLiteral("original_title"), QString());
            row.insert(QStringLiteral("poster_url"), r.poster);
            row.insert(QStringLiteral("backdrop_url"), r.backdrop);
            row.insert(QStringLiteral("is_series"), r.isEpisode() ? 1 : 0);
            if (r.isEpisode()) {
                row.insert(QStringLiteral("episode_id"), r.contentId);
                row.insert(QStringLiteral("season_number"), r.season);
                row.insert(QStringLiteral("episode_number"), r.episode);
            }
            row.insert(QStringLiteral("progress"), r.dur < 1 ? 0.0 : clamped);
            row.insert(QStringLiteral("position"), r.pos);
            row.insert(QStringLiteral("duration"), r.dur);
            row.insert(QStringLiteral("duration_seconds"), r.dur);
            row.insert(QStringLiteral("quality"), r.quality);
            row.insert(QStringLiteral("last_watched_at"), r.at);
            // Makes the row recognisable as a download for a later merge.
            row.insert(QStringLiteral("from_downloads"), true);
            row.insert(QStringLiteral("offline_path"), r.path);
            rows.append(row);
            // Registers the new row so that a later record of the same item updates it instead of
            // adding a second one; appending the highest place keeps the list ascending.
            offlineRows.append(int(rows.size() - 1));
            continue;
        }
        QJsonObject &row = rows[found];
        row.insert(QStringLiteral("position"), r.pos);
        // With an unknown duration the row keeps the duration and progress it had; only the
        // position changes.
        if (r.dur > 0) {
            row.insert(QStringLiteral("duration"), r.dur);
            row.insert(QStringLiteral("duration_seconds"), r.dur);
            row.insert(QStringLiteral("progress"), clamped);
        }
        // The record's time replaces the row's without comparing which of them is later.
        row.insert(QStringLiteral("last_watched_at"), r.at);
        row.insert(QStringLiteral("offline_path"), r.path);
        row.insert(QStringLiteral("quality"), r.quality);
        // An empty image text would wipe the picture the row already has, so only filled ones are
        // copied.
        if (!r.backdrop.isEmpty())
            row.insert(QStringLiteral("backdrop_url"), r.backdrop);
        if (!r.poster.isEmpty())
            row.insert(QStringLiteral("poster_url"), r.poster);
    }
    return rows;
}

qint64 cwTimestampMillis(const QString &input)
{
    QString s = input.trimmed();
    // Fewer than 10 characters cannot hold a dashed date. 0 stands for no readable time and loses
    // against any moment after 1970.
    if (s.size() < 10)
        return 0;
    if (const auto ms = plainUtcMillis(s))
        return *ms;
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    // parseIsoMillis() reads a text without a zone as local time, so a Z is added to have it read
    // as UTC, as plainUtcMillis() does.
    if (!s.endsWith(QLatin1Char('Z')) && !s.endsWith(QLatin1Char('z'))) {
        static const QRegularExpression offset(QStringLiteral("[+\\-]\\d{2}:?\\d{2}$"));
        // Date and time to the second take 19 characters, so a shorter text than 20 has no room
        // for an offset behind them.
        if (s.size() < 20 || !offset.match(s).hasMatch())
            s.append(QLatin1Char('Z'));
    }
    if (auto ms = parseIsoMillis(s))
        return *ms;
    // A tail the grammar rejects is cut off, leaving the date and the time to the second for
    // another try.
    if (auto ms = parseIsoMillis(s.left(19)))
        return *ms;
    return 0;
}

qint64 cwEffectiveTimeMillis(const QString &serverTime, const std::optional<QString> &localTime)
{
    // The later time wins. A missing local time is read as an empty text and gives 0, so the
    // server's time decides; if neither can be read, the result is 0.
    return std::max(cwTimestampMillis(serverTime), cwTimestampMillis(localTime.value_or(QString())));
}
