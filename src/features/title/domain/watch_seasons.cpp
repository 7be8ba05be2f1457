/*
 * Turns loosely typed season, episode and link maps into texts, ids and download choices, so a
 * missing or oddly typed field ends as an empty text or 0. For a season download, entries joins
 * the episodes with their link answers, categories and qualitiesOf list what those entries offer,
 * and choose picks one link per entry. Categories are computed afresh from each link at every
 * step, so the same categoryOf must serve all of them. A choice points into the entry list it was
 * made from, so that list has to outlive it unchanged.
 */
#include "watch_seasons.h"

#include "foundation/json_read.h"
#include "foundation/persian_utils.h"
#include "data/models/link_rules.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// A JSON null counts as absent, but an empty text counts as present.
bool present(const QJsonObject &m, const char *key)
{
    const QJsonValue v = m.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// Lists, maps, null and a missing value all give a null QString, which callers test with
// isEmpty().
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        const auto whole = JsonRead::integerFrom(d);
        // A number that integerFrom accepts prints without a fraction, so 3.0 reads "3"; another,
        // such as 1.5, prints as "1.5".
        return whole ? QString::number(*whole) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// Presence decides, not content: with a = "" and b = 2 the result is "", not "2".
QString firstText(const QJsonObject &m, const char *a, const char *b)
{
    if (present(m, a))
        return textOf(m.value(QLatin1String(a)));
    if (present(m, b))
        return textOf(m.value(QLatin1String(b)));
    return QString();
}

} // namespace

QList<QJsonObject> WatchSeasons::parseSeasons(const QJsonObject &answer)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : answer.value(QStringLiteral("seasons")).toArray()) {
        // Elements that are not maps are dropped, so a position in the result can differ from the
        // position in the answer.
        if (v.isObject())
            out.append(v.toObject());
    }
    return out;
}

QString WatchSeasons::seasonNumberText(const QJsonObject &season)
{
    return firstText(season, "season_number", "season");
}

QString WatchSeasons::seasonLabel(const QJsonObject &season)
{
    // Only the label gets Persian digits; seasonNumberText stays as sent because numberOf parses
    // it.
    const QString n = seasonNumberText(season);
    return QStringLiteral("فصل ") + (n.isEmpty() ? QStringLiteral("?") : PersianUtils::toFaDigits(n));
}

QList<QJsonObject> WatchSeasons::episodesOf(const QJsonObject &season)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : season.value(QStringLiteral("episodes")).toArray()) {
        if (v.isObject())
            out.append(v.toObject());
    }
    return out;
}

// The whole trimmed text must be a number: " 42 " gives 42, "42a" gives 0.
qint64 WatchSeasons::episodeId(const QJsonObject &episode)
{
    const QJsonValue v = episode.value(QStringLiteral("id"));
    if (v.isDouble())
        return JsonRead::integerFrom(v.toDouble()).value_or(0);
    if (v.isString()) {
        bool ok = false;
        const qint64 id = v.toString().trimmed().toLongLong(&ok);
        return ok ? id : 0;
    }
    return 0;
}

QString WatchSeasons::episodeNumberText(const QJsonObject &episode)
{
    return firstText(episode, "episode_number", "number");
}

// Parses the entire text, so "12" gives 12 while "12a" and "1.5" give 0. Episodes sorted by this
// number therefore come first when theirs cannot be read.
int WatchSeasons::numberOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

int WatchSeasons::clampSeason(int selected, int count)
{
    // std::clamp needs its upper bound not below the lower one; with no seasons that bound would
    // be -1.
    if (count <= 0)
        return 0;
    // With 3 seasons a selection of 7 becomes 2, and -1 becomes 0.
    return std::clamp(selected, 0, count - 1);
}

WatchSeasons::EpisodeTexts WatchSeasons::episodeTexts(const QJsonObject &episode)
{
    EpisodeTexts t;
    const QString n = episodeNumberText(episode);
    t.number = n.isEmpty() ? QStringLiteral("?") : PersianUtils::toFaDigits(n);
    const QString title = textOf(episode.value(QStringLiteral("title")));
    // Builds on t.number, so an episode with neither title nor number reads "قسمت ?".
    t.title = title.isEmpty() ? QStringLiteral("قسمت ") + t.number : title;
    const QJsonValue d = episode.value(QStringLiteral("duration"));
    qint64 minutes = 0;
    // A text that is not a whole number, such as "45 min", parses to 0 and leaves the runtime
    // empty.
    if (d.isDouble())
        minutes = JsonRead::integerFrom(d.toDouble()).value_or(0);
    else if (d.isString())
        minutes = d.toString().trimmed().toLongLong();
    if (minutes > 0)
        t.runtime = PersianUtils::formatRuntime(minutes);
    return t;
}

// Without a season, its text is empty and its number 0, while the words around it stay. Numbers go
// into the label as sent, without conversion to Persian digits here.
WatchSeasons::EpisodePick WatchSeasons::pickFor(const QString &titleName, const std::optional<QJsonObject> &season,
                                                const QJsonObject &episode)
{
    EpisodePick p;
    p.episodeId = episodeId(episode);
    const QString epTitle = textOf(episode.value(QStringLiteral("title")));
    const QString epNum = episodeNumberText(episode);
    const QString seasonNum = season ? seasonNumberText(*season) : QString();
    QString label = QStringLiteral("فصل ") + seasonNum + QStringLiteral(" قسمت ") + epNum;
    if (!epTitle.isEmpty())
        label += QStringLiteral(" - ") + epTitle;
    p.label = titleName + QLatin1Char(' ') + label;
    // The names are passed as arguments instead of being joined in, so that sentence() can tell
    // them from the surrounding words. The dash is left out along with an empty episode title.
    p.line = epTitle.isEmpty()
                 ? PersianUtils::sentence(QStringLiteral("%1 فصل %2 قسمت %3"), {titleName, seasonNum, epNum})
                 : PersianUtils::sentence(QStringLiteral("%1 فصل %2 قسمت %3 - %4"), {titleName, seasonNum, epNum, epTitle});
    p.seasonNumber = numberOf(seasonNum);
    p.episodeNumber = numberOf(epNum);
    return p;
}

// Hands out a reference to one hash, created on the first call and kept until the process ends, so
// a change by one caller is seen by the others.
QHash<qint64, QList<QJsonObject>> &WatchSeasons::episodesCache()
{
    static QHash<qint64, QList<QJsonObject>> cache;
    return cache;
}

QList<SeasonDownload::Entry> SeasonDownload::entries(const QList<QJsonObject> &episodes, const QHash<qint64, QJsonObject> &answers)
{
    QList<Entry> out;
    for (const QJsonObject &ep : episodes) {
        const qint64 id = WatchSeasons::episodeId(ep);
        const auto it = answers.constFind(id);
        // An episode whose links were not answered is skipped, not listed with an empty set.
        if (it == answers.cend())
            continue;
        Entry e;
        e.episodeId = id;
        e.episodeNumberText = WatchSeasons::episodeNumberText(ep);
        e.episodeNumber = WatchSeasons::numberOf(e.episodeNumberText);
        for (const QJsonValue &v : it->value(QStringLiteral("links")).toArray()) {
            const QJsonObject link = v.toObject();
            // Case is ignored, and a link without a type counts as downloadable because "" differs
            // from "watch".
            if (textOf(link.value(QStringLiteral("type"))).toLower() != QLatin1String("watch"))
                e.links.append(link);
        }
        if (!e.links.isEmpty())
            out.append(e);
    }
    // The sort is stable, so episodes with equal numbers, including those at 0, keep the order
    // they arrived in.
    std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.episodeNumber < b.episodeNumber; });
    return out;
}

// The space keeps the end of the URL and the start of the quality from running together into one
// word.
QString SeasonDownload::categoryOf(const QJsonObject &link)
{
    return LinkRules::detectLinkCategory(textOf(link.value(QStringLiteral("url"))) + QLatin1Char(' ') + textOf(link.value(QStringLiteral("quality"))));
}

// Lists categories in order of first appearance, which follows the episode order of the entries.
QStringList SeasonDownload::categories(const QList<Entry> &entries)
{
    QStringList out;
    for (const Entry &e : entries) {
        for (const QJsonObject &l : e.links) {
            const QString c = categoryOf(l);
            if (!out.contains(c))
                out.append(c);
        }
    }
    return out;
}

QList<SeasonDownload::QualityOption> SeasonDownload::qualitiesOf(const QList<Entry> &entries, const QString &category)
{
    QList<QualityOption> out;
    for (const Entry &e : entries) {
        // Reset for each entry so that count means episodes, not links: two 720p links in one
        // episode and one in another give a count of 2.
        QStringList seen;
        for (const QJsonObject &l : e.links) {
            if (categoryOf(l) != category)
                continue;
            // Trimmed here and in choose, so the option's text compares equal to the link's own
            // quality later.
            const QString q = textOf(l.value(QStringLiteral("quality"))).trimmed();
            if (q.isEmpty() || seen.contains(q))
                continue;
            seen.append(q);
            auto it = std::find_if(out.begin(), out.end(), [&](const QualityOption &o) { return o.quality == q; });
            if (it == out.end())
                out.append({q, 1});
            else
                ++it->count;
        }
    }
    // Highest score first; qualities with equal scores stay in the order they were first met.
    std::stable_sort(out.begin(), out.end(),
                     [](const QualityOption &a, const QualityOption &b) { return LinkRules::qualityScore(a.quality) > LinkRules::qualityScore(b.quality); });
    return out;
}

QList<SeasonDownload::Choice> SeasonDownload::choose(const QList<Entry> &entries, const QString &category, const QString &quality)
{
    QList<Choice> out;
    for (const Entry &e : entries) {
        QList<QJsonObject> candidates;
        for (const QJsonObject &l : e.links) {
            if (categoryOf(l) == category)
                candidates.append(l);
        }
        if (candidates.isEmpty())
            continue;
        Choice c;
        // Points at the element inside the caller's list, not at a copy.
        c.entry = &e;
        for (const QJsonObject &l : candidates) {
            // The first link with the chosen quality wins, in the answer's order. The comparison
            // is case-sensitive.
            if (textOf(l.value(QStringLiteral("quality"))).trimmed() == quality) {
                c.link = l;
                c.exact = true;
                break;
            }
        }
        if (!c.exact) {
            // The fallback takes the highest score and does not look at the score of the chosen
            // quality. Starting at -1 lets a score of 0 win, and the strict comparison keeps the
            // first link on a tie.
            int best = -1;
            for (const QJsonObject &l : candidates) {
                const int s = LinkRules::qualityScore(textOf(l.value(QStringLiteral("quality"))));
                if (s > best) {
                    best = s;
                    c.link = l;
                }
            }
        }
        // An entry whose picked link has no URL yields no choice, so the result can be shorter
        // than the entry list.
        if (textOf(c.link.value(QStringLiteral("url"))).isEmpty())
            continue;
        out.append(c);
    }
    return out;
}

QString SeasonDownload::downloadTitle(const QString &seriesTitle, const QString &seasonNumberText, const Entry &entry)
{
    return seriesTitle + QStringLiteral(" فصل ") + seasonNumberText + QStringLiteral(" قسمت ") + entry.episodeNumberText;
}

// exact counts the downloads that got the chosen quality: 8 started with 6 exact adds the note, 8
// with 8 does not.
QString SeasonDownload::startedText(int started, int exact)
{
    QString s = QStringLiteral("دانلود ") + PersianUtils::toFaDigits(QString::number(started)) + QStringLiteral(" قسمت از این فصل شروع شد");
    if (exact < started)
        s += QStringLiteral(" (کیفیت برخی قسمت‌ها: نزدیک‌ترین موجود)");
    return s;
}
