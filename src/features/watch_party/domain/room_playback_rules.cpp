/*
 * Stateless helpers for playing a stream in a room: they judge error texts and stream addresses,
 * convert and print times, and turn server answers into lists of episodes and links. An answer's
 * seasons are flattened by episodeEntries into one list of maps, whose "episode_id" key
 * indexOfEpisode then searches. Its links go through playableLinks, whose result has the shape
 * chooseLink picks from. Numbers in these maps are read through lenientOptionalInt, so a number
 * sent as text works like a real one.
 */
#include "room_playback_rules.h"

#include "foundation/json_read.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace RoomPlaybackRules {

bool isTransientError(const QString &message)
{
    // The words are compared with the lowercased message, so a new entry must be in lower case or
    // it can never match.
    static const char *const kWords[] = {"temporary", "timed out", "connection", "reset", "network", "buffer",
                                         "reading", "read", "end of file", "eof", "av_interleaved", "demux",
                                         "tcp", "ffurl", "0xffffff", "server", "caching"};
    const QString lower = message.toLower();
    for (const char *word : kWords) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    // A 5xx answer of the stream's server ("http error 503").
    return lower.contains(QLatin1String("http")) && lower.contains(QLatin1Char('5'));
}

qint64 msOf(double seconds)
{
    // Rounding NaN or an infinity to an integer has no defined result, so both become 0 first.
    if (!std::isfinite(seconds))
        return 0;
    return qint64(std::llround(seconds * 1000.0));
}

qint64 clampTarget(qint64 targetMs, qint64 durationMs)
{
    // A duration below 1000 ms sets no upper bound: target 90000 gives 60000 with duration 60000,
    // but stays 90000 with duration 0. A negative target becomes 0 either way.
    qint64 target = std::max<qint64>(0, targetMs);
    if (durationMs >= 1000)
        target = std::min(target, durationMs);
    return target;
}

QString timeText(qint64 ms)
{
    // Part seconds are dropped: 65999 ms gives "01:05". From one hour on, the hours come first
    // without padding, so 3725000 ms gives "1:02:05".
    const qint64 total = std::max<qint64>(0, ms) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), two(seconds));
    return QStringLiteral("%1:%2").arg(two(minutes), two(seconds));
}

bool isRoomStreamUrl(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("rtmp")
           || scheme == QLatin1String("rtsp");
}

qint64 lenientInt(const QVariant &value)
{
    return lenientOptionalInt(value).value_or(0);
}

// A missing or null value counts as 0, while a bool or unparsable text gives none; lenientInt
// turns both cases into 0.
std::optional<qint64> lenientOptionalInt(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        return JsonRead::integerFrom(value.toDouble(), JsonRead::Fraction::Truncate);
    }
    case QMetaType::Bool:
        return std::nullopt;
    default:
        break;
    }
    bool ok = false;
    const QString text = value.toString().trimmed();
    // Whole numbers are tried first because a double can't hold every 64-bit integer exactly;
    // "12.7" fails here and is cut to 12 below.
    const qint64 n = text.toLongLong(&ok);
    if (ok)
        return n;
    const double d = text.toDouble(&ok);
    if (ok)
        return JsonRead::integerFrom(d, JsonRead::Fraction::Truncate);
    return std::nullopt;
}

namespace {

// The second key is used when the first is absent or null, but not when it holds 0 or an empty
// text. With neither, the invalid QVariant returned reads as 0 in lenientInt.
QVariant valueOr(const QJsonObject &o, const char *first, const char *second)
{
    const QJsonValue a = o.value(QLatin1String(first));
    if (!a.isUndefined() && !a.isNull())
        return a.toVariant();
    if (second) {
        const QJsonValue b = o.value(QLatin1String(second));
        if (!b.isUndefined() && !b.isNull())
            return b.toVariant();
    }
    return {};
}

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

QList<QVariantMap> episodeEntries(const QJsonObject &answer)
{
    const QJsonValue seasonsValue = answer.value(QLatin1String("seasons"));
    // Absent or null seasons give an empty list, but any other type throws, so callers must be
    // ready for std::runtime_error.
    if (!seasonsValue.isUndefined() && !seasonsValue.isNull() && !seasonsValue.isArray())
        throw std::runtime_error("seasons is not a list");
    QList<QVariantMap> entries;
    for (const QJsonValue &seasonValue : seasonsValue.toArray()) {
        const QJsonObject season = seasonValue.toObject();
        const qint64 seasonNumber = lenientInt(valueOr(season, "season_number", "season"));
        QList<QJsonObject> episodes;
        for (const QJsonValue &e : season.value(QLatin1String("episodes")).toArray())
            episodes << e.toObject();
        // Only episodes within a season are sorted; seasons keep the answer's order. Episodes with
        // equal numbers stay in the order they came, and one without a number sorts as 0.
        std::stable_sort(episodes.begin(), episodes.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return lenientInt(valueOr(a, "episode_number", "number")) < lenientInt(valueOr(b, "episode_number", "number"));
        });
        for (const QJsonObject &episode : std::as_const(episodes)) {
            entries << QVariantMap{{QStringLiteral("season_number"), seasonNumber},
                                   {QStringLiteral("episode_number"), lenientInt(valueOr(episode, "episode_number", "number"))},
                                   {QStringLiteral("episode_id"), lenientInt(valueOr(episode, "id", nullptr))},
                                   {QStringLiteral("title"), textOf(episode.value(QLatin1String("title")))}};
        }
    }
    return entries;
}

qsizetype indexOfEpisode(const QList<QVariantMap> &entries, qint64 episodeId)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // An entry whose id was missing holds 0, so searching for 0 finds the first such entry.
        if (lenientInt(entries[i].value(QStringLiteral("episode_id"))) == episodeId)
            return i;
    }
    return -1;
}

QList<QVariantMap> playableLinks(const QJsonObject &answer)
{
    QList<QVariantMap> links;
    for (const QJsonValue &v : answer.value(QLatin1String("links")).toArray()) {
        const QVariantMap link = v.toObject().toVariantMap();
        // Only an explicit "download" type, in any letter case, is dropped; a link without a type
        // stays.
        if (link.value(QStringLiteral("type")).toString().toLower() == QLatin1String("download"))
            continue;
        links << link;
    }
    return links;
}

std::optional<QVariantMap> chooseLink(const QList<QVariantMap> &links, const QString &quality)
{
    if (links.isEmpty())
        return std::nullopt;
    const QString wanted = quality.toLower();
    if (!wanted.isEmpty()) {
        for (const QVariantMap &link : links) {
            if (link.value(QStringLiteral("quality")).toString().toLower() == wanted)
                return link;
        }
    }
    // An empty or unmatched quality falls back to the first link, so the list's order decides the
    // default and none is returned only for an empty list.
    return links.first();
}

} // namespace RoomPlaybackRules
