#include "local_rooms_store.h"

#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Numbers of the stored list: a JSON number cut toward zero; anything else (a number written
// as text included) is 0.
qint64 storedInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        return 0;
    return JsonRead::integerFrom(v.toDouble(), JsonRead::Fraction::Truncate).value_or(0);
}

QString storedText(const QJsonValue &v)
{
    return JsonRead::text(v);
}

// The stored list in its order: QJsonObject sorts its keys, but the list keeps rooms in the
// order they were first put in, and each record's keys in the order they are written. Each
// entry keeps its value's own text, so an entry another write put there stays as it was.
struct StoredEntry
{
    QString roomId;
    QByteArray valueText;
};

// The entries of a stored list, in order; none when the text is not a JSON object. A key that
// comes twice keeps its first place and its last value, as a JSON reader reads it.
std::optional<QList<StoredEntry>> readEntries(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    // The text is well-formed JSON from here on: find each key and the span of its value.
    QList<StoredEntry> entries;
    const qsizetype n = text.size();
    qsizetype i = text.indexOf('{') + 1;
    auto skipSpace = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
    };
    auto skipString = [&] { // at the opening quote; ends past the closing one
        for (++i; i < n && text[i] != '"'; ++i) {
            if (text[i] == '\\')
                ++i;
        }
        ++i;
    };
    for (;;) {
        skipSpace();
        if (i >= n || text[i] != '"')
            break;
        const qsizetype keyStart = i;
        skipString();
        const QByteArray keyToken = text.mid(keyStart, i - keyStart);
        const QString key = QJsonDocument::fromJson("[" + keyToken + "]").array().at(0).toString();
        skipSpace();
        ++i; // ':'
        skipSpace();
        const qsizetype valueStart = i;
        int depth = 0;
        while (i < n) {
            const char c = text[i];
            if (c == '"') {
                skipString();
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}'))
                break;
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++i;
        }
        const QByteArray value = text.mid(valueStart, i - valueStart).trimmed();
        auto known = std::find_if(entries.begin(), entries.end(), [&](const StoredEntry &e) { return e.roomId == key; });
        if (known != entries.end())
            known->valueText = value;
        else
            entries.append({key, value});
        if (i < n && text[i] == ',')
            ++i;
    }
    return entries;
}

QByteArray compactJson(const QJsonValue &v)
{
    const QByteArray list = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

QByteArray writeEntries(const QList<StoredEntry> &entries)
{
    QByteArray out("{");
    for (const StoredEntry &e : entries) {
        if (out.size() > 1)
            out.append(',');
        out.append(compactJson(e.roomId)).append(':').append(e.valueText);
    }
    return out.append('}');
}

QJsonValue entryValue(const QByteArray &valueText)
{
    return QJsonDocument::fromJson("[" + valueText + "]").array().at(0);
}

// A time of the list; a text without a zone is the device's local time.
std::optional<qint64> storedTimeMs(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

} // namespace

QJsonObject LocalRoomRecord::toJson() const
{
    QJsonObject o{
        {QStringLiteral("title"), title},
        {QStringLiteral("poster"), poster},
        {QStringLiteral("movie_id"), movieId},
        {QStringLiteral("is_series"), isSeries},
        {QStringLiteral("created_at"), createdAt},
    };
    if (!lastActiveAt.isEmpty())
        o.insert(QStringLiteral("last_active_at"), lastActiveAt);
    if (seasonNumber > 0)
        o.insert(QStringLiteral("season_number"), seasonNumber);
    if (episodeNumber > 0)
        o.insert(QStringLiteral("episode_number"), episodeNumber);
    if (!episodeTitle.isEmpty())
        o.insert(QStringLiteral("episode_title"), episodeTitle);
    return o;
}

QByteArray LocalRoomRecord::toJsonText() const
{
    QList<QPair<QString, QJsonValue>> keys{
        {QStringLiteral("title"), title},
        {QStringLiteral("poster"), poster},
        {QStringLiteral("movie_id"), movieId},
        {QStringLiteral("is_series"), isSeries},
        {QStringLiteral("created_at"), createdAt},
    };
    if (!lastActiveAt.isEmpty())
        keys.append({QStringLiteral("last_active_at"), lastActiveAt});
    if (seasonNumber > 0)
        keys.append({QStringLiteral("season_number"), seasonNumber});
    if (episodeNumber > 0)
        keys.append({QStringLiteral("episode_number"), episodeNumber});
    if (!episodeTitle.isEmpty())
        keys.append({QStringLiteral("episode_title"), episodeTitle});
    QByteArray out("{");
    for (const auto &[key, value] : keys) {
        if (out.size() > 1)
            out.append(',');
        out.append(compactJson(key)).append(':').append(compactJson(value));
    }
    return out.append('}');
}

LocalRoomRecord LocalRoomRecord::fromJson(const QString &roomId, const QJsonValue &json)
{
    LocalRoomRecord r;
    r.roomId = roomId;
    if (!json.isObject())
        return r;
    const QJsonObject o = json.toObject();
    r.title = storedText(o.value(QStringLiteral("title")));
    r.poster = storedText(o.value(QStringLiteral("poster")));
    r.movieId = storedInteger(o.value(QStringLiteral("movie_id")));
    const QJsonValue series = o.value(QStringLiteral("is_series"));
    r.isSeries = series == QJsonValue(true) || (series.isDouble() && series.toDouble() == 1.0);
    r.createdAt = storedText(o.value(QStringLiteral("created_at")));
    r.lastActiveAt = storedText(o.value(QStringLiteral("last_active_at")));
    // A season or episode below 1 is none, as it is written (left out).
    r.seasonNumber = qMax<qint64>(0, storedInteger(o.value(QStringLiteral("season_number"))));
    r.episodeNumber = qMax<qint64>(0, storedInteger(o.value(QStringLiteral("episode_number"))));
    r.episodeTitle = storedText(o.value(QStringLiteral("episode_title")));
    return r;
}

LocalRoomsStore::LocalRoomsStore(Preferences *prefs, Clock *clock)
    : m_prefs(prefs)
    , m_clock(clock)
{
}

QString LocalRoomsStore::keyFor(qint64 userId)
{
    return QStringLiteral("wp_my_rooms_") + QString::number(userId);
}

qint64 LocalRoomsStore::nowMs() const
{
    return (m_clock ? m_clock : Clock::system())->nowMs();
}

bool LocalRoomsStore::load(qint64 userId)
{
    const QString stored = m_prefs ? m_prefs->string(keyFor(userId), QStringLiteral("{}")) : QStringLiteral("{}");
    const std::optional<QList<StoredEntry>> entries = readEntries(stored.toUtf8());
    if (!entries)
        return false;
    m_cache.clear();
    for (const StoredEntry &e : *entries)
        m_cache.append(LocalRoomRecord::fromJson(e.roomId, entryValue(e.valueText)));
    m_userId = userId;
    return true;
}

void LocalRoomsStore::init(qint64 userId)
{
    if (m_userId == userId && !m_cache.isEmpty())
        return;
    load(userId);
}

QList<LocalRoomRecord> LocalRoomsStore::getAll(qint64 userId) const
{
    if (m_userId != userId)
        return {};
    QList<LocalRoomRecord> out = m_cache;
    std::stable_sort(out.begin(), out.end(),
                     [](const LocalRoomRecord &a, const LocalRoomRecord &b) { return a.createdAt > b.createdAt; });
    return out;
}

QList<LocalRoomRecord> LocalRoomsStore::staleRecords(qint64 userId) const
{
    if (m_userId != userId)
        return {};
    const qint64 now = nowMs();
    QList<LocalRoomRecord> out;
    for (const LocalRoomRecord &r : m_cache) {
        const std::optional<qint64> last = storedTimeMs(r.lastActiveAt.isEmpty() ? r.createdAt : r.lastActiveAt);
        if (last && now - *last > kStaleAfterMs)
            out.append(r);
    }
    return out;
}

qsizetype LocalRoomsStore::indexOf(const QString &roomId) const
{
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        if (m_cache.at(i).roomId == roomId)
            return i;
    }
    return -1;
}

void LocalRoomsStore::putInCache(const LocalRoomRecord &record)
{
    const qsizetype at = indexOf(record.roomId);
    if (at >= 0)
        m_cache[at] = record;
    else
        m_cache.append(record);
}

void LocalRoomsStore::add(qint64 userId, const LocalRoomRecord &record)
{
    // Another user's list is read first, so that the lobby still shows (and closes when
    // stale) that user's other rooms; an unreadable list starts empty.
    if (m_userId != userId && !load(userId)) {
        m_cache.clear();
        m_userId = userId;
    }
    putInCache(record);
    writeEntry(userId, record.roomId, record);
}

void LocalRoomsStore::touch(qint64 userId, const QString &roomId)
{
    const qsizetype at = indexOf(roomId);
    if (at < 0)
        return;
    LocalRoomRecord record = m_cache.at(at);
    record.lastActiveAt = isoUtc(QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC));
    m_cache[at] = record;
    writeEntry(userId, roomId, record);
}

void LocalRoomsStore::updateEpisode(qint64 userId, const QString &roomId, qint64 seasonNumber, qint64 episodeNumber,
                                    const QString &episodeTitle)
{
    const qsizetype at = indexOf(roomId);
    if (at < 0)
        return;
    LocalRoomRecord record = m_cache.at(at);
    if (record.seasonNumber == seasonNumber && record.episodeNumber == episodeNumber && record.episodeTitle == episodeTitle)
        return;
    record.seasonNumber = seasonNumber;
    record.episodeNumber = episodeNumber;
    record.episodeTitle = episodeTitle;
    m_cache[at] = record;
    writeEntry(userId, roomId, record);
}

void LocalRoomsStore::remove(qint64 userId, const QString &roomId)
{
    const qsizetype at = indexOf(roomId);
    if (at >= 0)
        m_cache.removeAt(at);
    writeEntry(userId, roomId, std::nullopt);
}

void LocalRoomsStore::writeEntry(qint64 userId, const QString &roomId, const std::optional<LocalRoomRecord> &record)
{
    if (!m_prefs)
        return;
    const QString key = keyFor(userId);
    std::optional<QList<StoredEntry>> entries = readEntries(m_prefs->string(key, QStringLiteral("{}")).toUtf8());
    if (!entries)
        return; // never overwrite a list that could not be read
    auto at = std::find_if(entries->begin(), entries->end(), [&](const StoredEntry &e) { return e.roomId == roomId; });
    if (!record) {
        if (at != entries->end())
            entries->erase(at);
    } else if (at != entries->end()) {
        at->valueText = record->toJsonText();
    } else {
        entries->append({roomId, record->toJsonText()});
    }
    m_prefs->setString(key, QString::fromUtf8(writeEntries(*entries)));
    // On disk before the app goes on: a room the server has just opened (or closed) must not
    // wait in memory for the preference file's coalesced write, which a crash or a kill in
    // that moment would lose, and the lobby would never list that room again. These writes
    // come one per user action, so the wait on the file is brief and rare.
    m_prefs->flush();
}
