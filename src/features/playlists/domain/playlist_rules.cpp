/*
 * Turns loosely typed playlist JSON into ids, counts, flags, titles and image addresses, and puts
 * playlists in their explore order or filters them by name. The scalar readers answer unreadable
 * input with 0 or false instead of failing, and the sorting and title functions build on that.
 * Everything is stateless; the prepared-name filter only saves work when the caller keeps the
 * prepared list together with the sorted list it came from.
 */
#include "playlist_rules.h"

#include "data/search/smart_search.h"
#include "foundation/json_read.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace PlaylistRules {

namespace {

qint64 parsedInteger(const QString &text)
{
    bool ok = false;
    // The whole trimmed text must be a base-10 integer: " 42 " gives 42, while "42a", "4.5" and an
    // overflowing number give 0.
    const qint64 id = text.trimmed().toLongLong(&ok, 10);
    return ok ? id : 0;
}

// The page's integer reading: integers as they are, other numbers rounded, anything else through
// its text form.
qint64 roundedInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Integers that can be read exactly skip the rounding below. Otherwise halves go away from
        // zero, so 2.5 becomes 3, and a value that does not fit gives 0.
        if (const std::optional<qint64> exact = JsonRead::exactInteger(value))
            return *exact;
        const double d = value.toDouble();
        return JsonRead::integerFrom(std::round(d), JsonRead::Fraction::Truncate).value_or(0);
    }
    return parsedInteger(JsonRead::text(value));
}

} // namespace

qint64 idOf(const QJsonValue &value)
{
    if (value.isDouble())
        return JsonRead::integerFrom(value.toDouble()).value_or(0);
    if (value.isString())
        return parsedInteger(value.toString());
    return 0;
}

qint64 idOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return JsonRead::integerFrom(value.toDouble()).value_or(0);
    case QMetaType::QString:
        return parsedInteger(value.toString());
    default:
        return 0;
    }
}

double numberOf(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

QJsonValue firstPresent(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue v = map.value(QLatin1String(key));
        // Presence alone decides, not usefulness: a first key holding 0 or an unreadable text
        // still hides the keys after it.
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QVariant cardCount(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    const QJsonValue v = firstPresent(map, keys);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return v.toString();
    // Reached when no key is present, and also when the first present value is neither a number
    // nor a text, such as a bool.
    return 0;
}

bool strictFlag(const QJsonValue &value)
{
    return (value.isBool() && value.toBool()) || (value.isDouble() && value.toDouble() == 1.0);
}

qint64 likesCount(const QJsonObject &playlist)
{
    const qint64 a = roundedInteger(playlist.value(QLatin1String("likes_count")));
    const qint64 b = roundedInteger(playlist.value(QLatin1String("likes")));
    // Taking the larger lets a stale or missing twin lose: likes_count 0 with likes "8" gives 8.
    return std::max<qint64>(0, std::max(a, b));
}

qint64 stepLikes(qint64 count, bool wasLiked)
{
    constexpr qint64 kMost = qint64(1) << 30;
    // The addition saturates before the clamp, so an extreme count cannot overflow. Taking a like
    // back at 0 gives -1, which is clamped to 0.
    return std::clamp<qint64>(JsonRead::saturatingAdd(count, wasLiked ? -1 : 1), 0, kMost);
}

qint64 ownerId(const QJsonObject &playlist)
{
    const QJsonValue owner = playlist.value(QLatin1String("owner_id"));
    // Only a missing "owner_id" falls back to "user_id"; a null one counts as present.
    const QJsonValue v = owner.isUndefined() ? playlist.value(QLatin1String("user_id")) : owner;
    return roundedInteger(v);
}

QList<QJsonObject> sortedForExplore(QList<QJsonObject> playlists)
{
    struct Keyed
    {
        double likes, views, watched, id;
        qsizetype at;
    };
    std::vector<Keyed> keys;
    keys.reserve(size_t(playlists.size()));
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const QJsonObject &p = playlists.at(i);
        // The keys are parsed once per playlist, so the comparator only compares doubles. As
        // numbers, likes "12" sorts before "9", which a text comparison would reverse.
        keys.push_back({numberOf(firstPresent(p, {"likes", "likes_count"})), numberOf(firstPresent(p, {"views", "views_count"})),
                        numberOf(firstPresent(p, {"watched_count", "movies_watched"})), numberOf(p.value(QLatin1String("id"))), i});
    }
    // Stability keeps playlists that tie on all four keys in their incoming order.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
        if (a.likes != b.likes)
            return a.likes > b.likes;
        if (a.views != b.views)
            return a.views > b.views;
        if (a.watched != b.watched)
            return a.watched > b.watched;
        return a.id > b.id;
    });
    QList<QJsonObject> out;
    out.reserve(playlists.size());
    // `playlists` is this function's own copy, so its elements can be moved out; each index in
    // `at` occurs once.
    for (const Keyed &k : keys)
        out.append(std::move(playlists[k.at]));
    return out;
}

QList<QJsonObject> filteredByName(const QList<QJsonObject> &sorted, const QString &query)
{
    return SmartSearch::rankTexts<QJsonObject>(sorted, query, [](const QJsonObject &p) { return JsonRead::text(p.value(QLatin1String("name"))); });
}

QList<SmartSearch::PreparedText> preparedNames(const QList<QJsonObject> &sorted)
{
    QList<SmartSearch::PreparedText> out;
    out.reserve(sorted.size());
    for (const QJsonObject &p : sorted)
        out.append(SmartSearch::prepareText(JsonRead::text(p.value(QLatin1String("name")))));
    return out;
}

QList<QJsonObject> filteredByName(const QList<QJsonObject> &sorted, const QList<SmartSearch::PreparedText> &names, const QString &query)
{
    // `names` must come from preparedNames for this same `sorted` list, so that entry i of both
    // describes one playlist. Prepare the names again whenever the list changes.
    return SmartSearch::rankPrepared(sorted, names, query);
}

QList<Movie> titlesOf(const QJsonValue &movies, const ServerConfig &server)
{
    QList<Movie> out;
    // A value that is not an array becomes an empty array here, and so an empty result.
    const QJsonArray list = movies.toArray();
    out.reserve(list.size());
    for (const QJsonValue &v : list) {
        if (!v.isObject()) {
            out.append(Movie{});
            continue;
        }
        try {
            out.append(Movie::fromJson(v.toObject(), server));
        } catch (const MovieFormatError &) {
            // One malformed title costs only its own slot: the output keeps the input's length and
            // indexes. Other exception types still reach the caller.
            out.append(Movie{});
        }
    }
    return out;
}

QString imageUrl(const ServerConfig &server, const QString &path, ServerConfig::AbsoluteTest test)
{
    const QString url = server.absoluteMediaUrl(path, test);
    const bool web = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    return web ? url : QString();
}

} // namespace PlaylistRules
