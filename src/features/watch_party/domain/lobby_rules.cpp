/*
 * Turns loosely typed server JSON and catalogue records into what the lobby shows: watcher counts,
 * room codes, title lists, episode rows and grouped links. The functions keep no changing state,
 * so equal input gives equal output, even for the shuffled title list, whose generator is seeded
 * from the catalogue's ids. intOf and textOf do the tolerant reading of numbers and text on which
 * the episode and link functions rest. Unreadable values mostly become an empty result, a zero or
 * a fallback label instead of an error. groupLinks builds the LinkGroups that LinkGroups::current
 * later reads by index.
 */
#include "lobby_rules.h"

#include "data/models/link_rules.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <random>

namespace LobbyRules {

namespace {

const QString kAppLinkPrefix = QStringLiteral("nivra://watch/");

// Reads a count sent as a number or as text: 3.7 gives 3 and " 12 " gives 12, but the text "12.5"
// gives none, as do null and booleans.
std::optional<int> countOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        // Range-checked before the cast: a count of 1e300 is no count.
        const std::optional<qint64> n = JsonRead::integerFrom(value.toDouble(), JsonRead::Fraction::Truncate);
        if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(*n);
    }
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

// Tries the member list first, then the room's members_count, then the one at the top level. Data
// without a room object is itself taken as the room, so both a wrapped and a bare room can be
// read.
std::optional<int> extractWatchCount(const QJsonObject &data)
{
    const QJsonValue roomValue = data.value(QStringLiteral("room"));
    const QJsonObject room = roomValue.isObject() ? roomValue.toObject() : data;
    // Presence of the key decides, not its value: a null list at the top level leads on to the
    // counts, not to the room's own list.
    const QJsonValue membersValue = data.contains(QStringLiteral("members")) ? data.value(QStringLiteral("members"))
                                                                             : room.value(QStringLiteral("members"));
    const QJsonArray members = membersValue.toArray();
    if (membersValue.isArray() && !members.isEmpty()) {
        int counted = 0;
        bool anyStatus = false;
        for (const QJsonValue &m : members) {
            if (!m.isObject())
                continue;
            const QJsonValue statusValue = m.toObject().value(QStringLiteral("status"));
            // A numeric status is turned into text, so it marks the list as having statuses
            // although it matches none of the words for having left.
            const QString status = statusValue.isString() ? statusValue.toString().toLower()
                                   : statusValue.isDouble() ? QString::number(statusValue.toDouble()).toLower()
                                                            : QString();
            if (!status.isEmpty())
                anyStatus = true;
            // A member without a status counts as present. With the statuses "active", "left" and
            // none, the result is 2.
            if (status != QLatin1String("disconnected") && status != QLatin1String("left") && status != QLatin1String("kicked"))
                ++counted;
        }
        // If no member has a status, the list's full length is the answer. If all have left, the
        // answer is 0 and members_count is not consulted; only an empty or missing list gets that
        // far.
        return anyStatus ? counted : int(members.size());
    }
    if (const auto n = countOf(room.value(QStringLiteral("members_count"))))
        return n;
    return countOf(data.value(QStringLiteral("members_count")));
}

QString roomCodeFromText(const QString &text, const QString &siteHost)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const int at = trimmed.indexOf(kAppLinkPrefix);
    if (at >= 0)
        return QString(trimmed).remove(at, kAppLinkPrefix.size()).trimmed();
    const QString host = siteHost.isEmpty() ? QString::fromUtf8(NIVRA_SITE_HOST).trimmed().toLower() : siteHost.toLower();
    // The search ignores case, but the code is cut from the unlowered text, so its letters keep
    // their case. An empty host must skip this test, or "/watch/" on any site would match.
    if (!host.isEmpty() && trimmed.toLower().contains(host + QStringLiteral("/watch/")))
        return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    return trimmed;
}

bool roomEnded(const QJsonObject &data)
{
    const QJsonValue room = data.value(QStringLiteral("room"));
    const QJsonObject map = room.isObject() ? room.toObject() : data;
    const QJsonValue status = map.value(QStringLiteral("status"));
    // A missing, empty or non-string status does not count as ended. Any other text except exactly
    // "active" does, so "closed" gives true.
    return status.isString() && !status.toString().isEmpty() && status.toString() != QLatin1String("active");
}

bool isMissingRoom(const QString &failureText)
{
    // The text is lowered and the markers are not, so a new marker must be written in lower case.
    // Matching by substring lets a prefix such as "Exception: " stay in place.
    const QString lower = failureText.toLower();
    // The server of this product words a missing room "یافت نشد"; the other markers are the
    // wordings other builds of it use.
    static const QStringList markers{QStringLiteral("not found"), QStringLiteral("notfound"), QStringLiteral(u"پیدا نشد"),
                                     QStringLiteral(u"موجود نیست"), QStringLiteral("invalid room"), QStringLiteral(u"یافت نشد")};
    return std::any_of(markers.begin(), markers.end(), [&](const QString &m) { return lower.contains(m); });
}

QString episodeBadge(bool isSeries, qint64 season, qint64 episode)
{
    // One known number is enough for a badge, and the other is raised to 1: season 0 with episode
    // 5 is shown as season 1, episode 5.
    if (!isSeries || (season <= 0 && episode <= 0))
        return {};
    return PersianUtils::toFaDigits(QStringLiteral(u"ف %1 · ق %2").arg(std::max<qint64>(season, 1)).arg(std::max<qint64>(episode, 1)));
}

QString watchersLine(qint64 count)
{
    return PersianUtils::toFaDigits(QString::number(count)) + QStringLiteral(u" نفر در حال تماشا");
}

// ---- the create-room screen ----

quint32 catalogSeed(const QList<qint64> &movieIds, const QList<qint64> &seriesIds)
{
    // Sorting makes the seed depend on which ids there are, not on the order in which they
    // arrived. Ids 1 and 2 give 17 * 31 + 1 = 528, then 528 * 31 + 2 = 16370. The mask keeps 30
    // bits, so the result fits quint32; two empty lists give 17.
    QList<qint64> ids = movieIds + seriesIds;
    std::sort(ids.begin(), ids.end());
    quint64 seed = 17;
    for (const qint64 id : ids)
        seed = (seed * 31 + quint64(id)) & 0x3FFFFFFFULL;
    return quint32(seed);
}

WatchPartyMovie toWp(const Movie &title, const QHash<qint64, WatchPartyMovie> &searched)
{
    const auto found = searched.constFind(title.id);
    // A search record is preferred only if it lists qualities. Otherwise the record is built from
    // the catalogue title, and fields not set below, qualities among them, keep their defaults.
    if (found != searched.constEnd() && !found->qualities.isEmpty())
        return *found;
    WatchPartyMovie m;
    m.id = title.id;
    m.title = title.title;
    m.posterUrl = title.posterUrl;
    m.isSeries = title.isSeries;
    m.rating = title.rating;
    return m;
}

QList<WatchPartyMovie> seedTitles(QList<Movie> movies, QList<Movie> series, const QHash<qint64, WatchPartyMovie> &searched)
{
    QList<qint64> movieIds, seriesIds;
    for (const Movie &m : movies)
        movieIds.append(m.id);
    for (const Movie &s : series)
        seriesIds.append(s.id);
    const auto byId = [](const Movie &a, const Movie &b) { return a.id < b.id; };
    // The shuffle permutes whatever order it is given, so both lists must first be put in id order
    // for the same catalogue to give the same result.
    std::sort(movies.begin(), movies.end(), byId);
    std::sort(series.begin(), series.end(), byId);
    // One generator for both lists: the series' order depends on the movies' draw too.
    std::mt19937 random(catalogSeed(movieIds, seriesIds));
    // Movies must be shuffled before series, as swapping the calls would change both orders.
    // std::shuffle may also differ between standard libraries, so the order is repeatable only
    // within one.
    std::shuffle(movies.begin(), movies.end(), random);
    std::shuffle(series.begin(), series.end(), random);

    QList<WatchPartyMovie> out;
    qsizetype m = 0, s = 0;
    // Takes a movie and a series in turn; when one list runs out, the other fills the remaining
    // places. One movie and three series give movie, series, series, series if the limit allows.
    while (out.size() < kSeedLimit && (m < movies.size() || s < series.size())) {
        if (m < movies.size())
            out.append(toWp(movies.at(m++), searched));
        // The limit is tested again because the movie just added may have filled the last place.
        if (out.size() < kSeedLimit && s < series.size())
            out.append(toWp(series.at(s++), searched));
    }
    return out;
}

// Keeps only titles with qualities, best rating first and the higher id first among equals.
// Ratings 8.1, 8.1 and 7.0 with ids 5, 9 and 20 come out as 9, 5, 20.
QList<WatchPartyMovie> searchFallback(QList<WatchPartyMovie> searched)
{
    searched.removeIf([](const WatchPartyMovie &m) { return m.qualities.isEmpty(); });
    std::stable_sort(searched.begin(), searched.end(), [](const WatchPartyMovie &a, const WatchPartyMovie &b) {
        if (a.rating != b.rating)
            return a.rating > b.rating;
        return a.id > b.id;
    });
    // The size test is needed because resize() on a shorter list would pad it with blank records.
    if (searched.size() > kSeedLimit)
        searched.resize(kSeedLimit);
    return searched;
}

// Drops nothing: titles without qualities only move to the end, and ids fall within each part. Ids
// 3 and 7 with qualities and 9 without come out as 7, 3, 9.
QList<WatchPartyMovie> orderSearchResults(QList<WatchPartyMovie> results)
{
    std::stable_sort(results.begin(), results.end(), [](const WatchPartyMovie &a, const WatchPartyMovie &b) {
        const bool qa = !a.qualities.isEmpty();
        const bool qb = !b.qualities.isEmpty();
        if (qa != qb)
            return qa;
        return a.id > b.id;
    });
    return results;
}

// The limit is inclusive: a width of 800 gives 10 columns and 799 gives 3.
int gridColumns(double width)
{
    return width >= 800 ? 10 : 3;
}

std::optional<qint64> intOf(const QJsonValue &value)
{
    if (value.isDouble()) {
        // The exact reading comes first because a double cannot hold every whole number above
        // 2^53: 9007199254740993 would become 9007199254740992. Fractions then fall through and
        // are cut, so 2.9 gives 2.
        if (const std::optional<qint64> exact = JsonRead::exactInteger(value))
            return exact;
        return JsonRead::integerFrom(value.toDouble(), JsonRead::Fraction::Truncate);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QString textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        // Whole numbers are printed as integers because QString::number on a double keeps six
        // significant digits: 1234567 would become "1.23457e+06".
        if (const std::optional<qint64> whole = JsonRead::exactInteger(value))
            return QString::number(*whole);
        return QString::number(value.toDouble());
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

EpisodeChoice episodeChoice(const QJsonObject &episode)
{
    EpisodeChoice c;
    // 0 stands for an id that is missing or unreadable, and the season and episode numbers below
    // follow the same rule.
    c.episodeId = intOf(episode.value(QStringLiteral("id"))).value_or(0);
    // A title that is present but empty is kept; only a missing or null one passes the choice on
    // to name and then to a label made from the episode number.
    if (episode.contains(QStringLiteral("title")) && !episode.value(QStringLiteral("title")).isNull())
        c.episodeTitle = textOf(episode.value(QStringLiteral("title")));
    else if (episode.contains(QStringLiteral("name")) && !episode.value(QStringLiteral("name")).isNull())
        c.episodeTitle = textOf(episode.value(QStringLiteral("name")));
    else
        c.episodeTitle = QStringLiteral(u"قسمت ") + textOf(episode.value(QStringLiteral("episode_number")));
    const QJsonValue season = episode.contains(QStringLiteral("season_number")) ? episode.value(QStringLiteral("season_number"))
                                                                                : episode.value(QStringLiteral("season"));
    c.seasonNumber = intOf(season).value_or(0);
    const QJsonValue number = episode.contains(QStringLiteral("episode_number")) ? episode.value(QStringLiteral("episode_number"))
                                                                                 : episode.value(QStringLiteral("number"));
    c.episodeNumber = intOf(number).value_or(0);
    return c;
}

// ---- the episode and quality sheets ----

namespace {

// The first of the keys present with a value that is not null.
QJsonValue firstOf(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue v = map.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    // Undefined tells the caller that no key had a value; intOf turns it into no number and textOf
    // into empty text.
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

QString seasonLabel(const QJsonObject &season)
{
    const QJsonValue n = firstOf(season, {"season_number", "season"});
    const QString text = n.isUndefined() ? QStringLiteral("?") : textOf(n);
    return QStringLiteral(u"فصل ") + PersianUtils::toFaDigits(text);
}

EpisodeRow episodeRow(const QJsonObject &episode, int position)
{
    EpisodeRow row;
    const QJsonValue n = firstOf(episode, {"episode_number", "episode"});
    // The row's position stands in for a missing number. This must be set before the title, whose
    // fallback label reuses the converted digits.
    row.number = PersianUtils::toFaDigits(n.isUndefined() ? QString::number(position) : textOf(n));
    const QJsonValue title = firstOf(episode, {"title", "name"});
    row.title = title.isUndefined() ? QStringLiteral(u"قسمت ") + row.number : textOf(title);
    const QJsonValue duration = episode.value(QStringLiteral("duration"));
    const QString minutes = textOf(duration);
    // A missing duration and a zero, sent as a number or as text, leave the field empty instead of
    // showing zero minutes.
    if (!minutes.isEmpty() && minutes != QLatin1String("0"))
        row.duration = PersianUtils::toFaDigits(minutes) + QStringLiteral(u" دقیقه");
    return row;
}

QJsonObject pickedEpisode(const QJsonObject &episode, const QJsonObject &season, int seasonIndex)
{
    QJsonObject copy = episode;
    qint64 seasonNumber = seasonIndex + 1;
    const QJsonValue fromSeason = firstOf(season, {"season_number", "season"});
    // The season's own number wins over its place in the list, which counts from 1: index 1
    // without a readable number gives season 2.
    if (const auto n = intOf(fromSeason))
        seasonNumber = *n;
    const QJsonValue own = firstOf(copy, {"season_number", "season"});
    // An episode that already names a season of 1 or more keeps it. Otherwise the number is
    // written under season_number, the key that episodeChoice looks at first.
    if (intOf(own).value_or(0) < 1)
        copy.insert(QStringLiteral("season_number"), seasonNumber);
    return copy;
}

QList<QJsonObject> LinkGroups::current(int category) const
{
    // With fewer than two categories there is nothing to choose between, so the index is ignored
    // and all links are returned. Otherwise an index out of range gives an empty list.
    if (categories.size() < 2) {
        QList<QJsonObject> all;
        for (const QList<QJsonObject> &group : links)
            all += group;
        return all;
    }
    if (category < 0 || category >= links.size())
        return {};
    return links.at(category);
}

LinkGroups groupLinks(const QJsonArray &links)
{
    LinkGroups groups;
    for (const QJsonValue &v : links) {
        if (!v.isObject())
            continue;
        const QJsonObject link = v.toObject();
        if (textOf(link.value(QStringLiteral("type"))).toLower() == QLatin1String("download"))
            continue;
        // The space keeps the end of the address and the start of the quality from joining into a
        // word that neither contains.
        const QString text = textOf(link.value(QStringLiteral("url"))).toLower() + QLatin1Char(' ')
                             + textOf(link.value(QStringLiteral("quality"))).toLower();
        const QString category = LinkRules::detectLinkCategory(text);
        qsizetype at = groups.categories.indexOf(category);
        // Both lists grow together, so a category and its links share one index, in order of first
        // appearance. Links of categories A, B, A give categories A, B with links 1 and 3 under A
        // and link 2 under B.
        if (at < 0) {
            groups.categories.append(category);
            groups.links.append(QList<QJsonObject>());
            at = groups.categories.size() - 1;
        }
        groups.links[at].append(link);
    }
    return groups;
}

} // namespace LobbyRules
