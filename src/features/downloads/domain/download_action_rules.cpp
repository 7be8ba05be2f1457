/*
 * Turns download rows, link answers, watch records and title lists into plain values: a link, a
 * start position, player arguments, a matched title or a dialog text. The functions keep no state,
 * so they can be called in any order. playerArguments takes its episode details from
 * episodeFactsOf, and both name searches go through norm and nameMatches, so they accept the same
 * spellings. A search without a hit returns an empty string or optional.
 */
#include "download_action_rules.h"

#include "download_format.h"
#include "download_groups.h"
#include "episode_title.h"
#include "foundation/persian_utils.h"

#include <QVariantList>

using DownloadFormat::intOf;
using DownloadFormat::textOf;

namespace DownloadActionRules {

namespace {

} // namespace

QString freshLinkFor(const QVariantMap &linksAnswer, const QString &rowQuality)
{
    const QString quality = rowQuality.trimmed();
    const QVariantList links = linksAnswer.value(QStringLiteral("links")).toList();
    for (const QVariant &v : links) {
        const QVariantMap link = v.toMap();
        // The type is compared in lower case, so "Watch" is skipped too, while a link without a
        // type still counts as a download link.
        if (link.value(QStringLiteral("type")).toString().toLower() == QLatin1String("watch"))
            continue;
        const QString url = link.value(QStringLiteral("url")).toString();
        if (url.isEmpty())
            continue;
        // The first match in the answer's order wins. Both sides are trimmed but case is kept: "
        // 720p" matches "720p", whereas "720P" does not.
        if (quality.isEmpty() || link.value(QStringLiteral("quality")).toString().trimmed() == quality)
            return url;
    }
    return {};
}

ResumePoint resumePointOf(const std::optional<OfflineWatchRecord> &record)
{
    // With dur 6000, pos 5939 resumes and 5940 does not. Both limits together mean a record of 66
    // s or less never resumes.
    if (!record || record->pos < 6 || record->dur <= 0 || record->pos >= record->dur - 60)
        return {};
    return {record->pos, true};
}

EpisodeFacts episodeFactsOf(const QVariantMap &row)
{
    EpisodeFacts f;
    const QString title = textOf(row, "title");
    f.isEpisode = DownloadGrouping::isEpisodeRow(row);
    f.seriesTitle = title;
    // A row can be an episode by its kind while its title does not parse; then isEpisode stays
    // true, the row's title stands in for the series title and both numbers remain 0.
    if (const auto parsed = DownloadsEpisodes::parseEpisodeTitle(title)) {
        f.seriesTitle = parsed->seriesTitle;
        f.season = parsed->seasonNumber;
        f.episode = parsed->episodeNumber;
    }
    return f;
}

QVariantMap playerArguments(const QVariantMap &row, const ResumePoint &resume, const QString &backdropUrl)
{
    const EpisodeFacts f = episodeFactsOf(row);
    const qint64 id = intOf(row, "movie_id");
    const QString quality = textOf(row, "quality");
    Movie movie;
    movie.id = id;
    // For an episode the record carries the series title but the episode's own id, the same number
    // that goes into episode_id below.
    movie.title = f.isEpisode ? f.seriesTitle : textOf(row, "title");
    movie.posterUrl = textOf(row, "poster_url");
    movie.backdropUrl = backdropUrl;
    movie.videoUrl = textOf(row, "file_path");
    movie.quality = quality;
    movie.isSeries = f.isEpisode;
    QVariantMap m{
        {QStringLiteral("movie"), QVariant::fromValue(movie)},
        {QStringLiteral("start_position"), resume.startSeconds * 1000},
        {QStringLiteral("quality"), quality},
        {QStringLiteral("offline"), true},
        {QStringLiteral("offline_series_id"), qMax<qint64>(0, intOf(row, "series_id"))},
        {QStringLiteral("offline_series_title"), f.isEpisode ? f.seriesTitle : QString()},
        {QStringLiteral("offline_row_title"), textOf(row, "title")},
        {QStringLiteral("offline_ask_resume"), resume.ask},
    };
    if (f.isEpisode) {
        m.insert(QStringLiteral("episode_id"), id);
        m.insert(QStringLiteral("season_number"), qint64(f.season));
        m.insert(QStringLiteral("episode_number"), qint64(f.episode));
    }
    return m;
}

QString norm(const QString &text)
{
    return DownloadGrouping::normalizedName(text);
}

bool nameMatches(const Movie &movie, const QString &key)
{
    // A title without an original or Persian name normalises to an empty string, so an empty key
    // would match it.
    if (key.isEmpty())
        return false;
    return norm(movie.title) == key || norm(movie.originalTitle.value_or(QString())) == key
        || norm(movie.persianTitle.value_or(QString())) == key;
}

std::optional<Movie> findById(const HomeLists &lists, qint64 id, bool needBackdrop)
{
    if (id < 1)
        return std::nullopt;
    for (const QList<Movie> &list : lists) {
        for (const Movie &m : list) {
            // With needBackdrop, a copy lacking a backdrop does not end the search, since a later
            // list may hold the same title with one.
            if (m.id == id && (!needBackdrop || !m.backdropUrl.isEmpty()))
                return m;
        }
    }
    return std::nullopt;
}

std::optional<Movie> findByName(const HomeLists &lists, const QString &name)
{
    const QString key = norm(name);
    for (const QList<Movie> &list : lists) {
        for (const Movie &m : list) {
            if (nameMatches(m, key))
                return m;
        }
    }
    return std::nullopt;
}

std::optional<Movie> pickSearchResult(const QList<Movie> &results, const QString &name)
{
    const QString key = norm(name);
    // Names are checked over the whole list before the fallback, so a named match in last place
    // still beats a series in first place.
    for (const Movie &m : results) {
        if (nameMatches(m, key))
            return m;
    }
    std::optional<Movie> series;
    int seriesCount = 0;
    for (const Movie &m : results) {
        if (m.isSeries) {
            ++seriesCount;
            series = m;
        }
    }
    // One series among several films is returned; with two series the choice would be a guess, so
    // nothing is.
    return seriesCount == 1 ? series : std::nullopt;
}

Movie stubMovie(qint64 id, const QString &title, const QString &posterUrl, bool isSeries)
{
    Movie m;
    m.id = id;
    m.title = title;
    m.posterUrl = posterUrl;
    m.isSeries = isSeries;
    return m;
}

QString deleteRowText(const QVariantMap &row)
{
    const QString title = textOf(row, "title");
    // The title alone decides the wording: an episode by kind whose title does not parse gets the
    // plain question.
    if (const auto p = DownloadsEpisodes::parseEpisodeTitle(title)) {
        return PersianUtils::sentence(QStringLiteral("مطمئنی می‌خوای «فصل %1 قسمت %2 از %3» رو حذف کنی؟"),
                                      {PersianUtils::faNumber(p->seasonNumber), PersianUtils::faNumber(p->episodeNumber), p->seriesTitle});
    }
    return PersianUtils::sentence(QStringLiteral("مطمئنی می‌خوای «%1» رو حذف کنی؟"), {title});
}

QString deleteGroupText(const DownloadGroup &group)
{
    return PersianUtils::sentence(QStringLiteral("مطمئنی می‌خوای «%1» و همه‌ی %2 قسمتِ دانلودشده‌ش رو حذف کنی؟"),
                                  {group.title, PersianUtils::faNumber(group.rows.size())});
}

QString partialText(int done, int total, const QString &rest)
{
    // 3 and 5 give "۳ از ۵ " followed by rest, whose own digits are left as they are.
    return PersianUtils::faNumber(done) + QStringLiteral(" از ") + PersianUtils::faNumber(total) + u' ' + rest;
}

} // namespace DownloadActionRules
