/*
 * Decides what a player opens and in which order the candidates are tried. firstStep() sorts the
 * handed-over data into one case. When links have to be fetched, the server's answer goes through
 * playableLinks() and the filtered list then into chooseLink(), which must not get an empty list.
 * When a URL was handed over, rememberedMovieUrl() may replace it. Both choices read the same
 * preference store through remembered(), where an empty string stands for nothing saved.
 */
#include "player_source.h"

#include "data/stores/local_watch_stores.h"
#include "foundation/json_read.h"

#include <QJsonArray>

// The tests run from the strongest condition to the weakest, so their order decides. Without a URL
// an episode id wins over the title: episode 12 of title 5 gives EpisodeLinks, title 5 alone
// MovieLinks, title 0 alone NoLink. With a URL, offline is tested before a link the user picked.
PlayerSource::Step PlayerSource::firstStep(bool hasMovie, const Movie &movie, std::optional<qint64> episodeId,
                                           bool offline, bool userSelectedLink)
{
    if (!hasMovie)
        return Step::NoMovie;
    const bool hasUrl = !movie.videoUrl.isEmpty();
    if (!hasUrl && episodeId)
        return Step::EpisodeLinks;
    if (!hasUrl && movie.id >= 1)
        return Step::MovieLinks;
    if (!hasUrl)
        return Step::NoLink;
    if (offline)
        return Step::OfflineFile;
    if (userSelectedLink)
        return Step::ChosenLink;
    return Step::RememberedLink;
}

PlayerSource::PlayerSource(LocalLinkPreference *preferences, std::optional<ServerConfig> server)
    : m_preferences(preferences)
    , m_server(std::move(server))
{
}

QList<QJsonObject> PlayerSource::playableLinks(const QJsonObject &answer)
{
    QList<QJsonObject> links;
    const QJsonValue list = answer.value(QStringLiteral("links"));
    if (!list.isArray())
        return links;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject link = v.toObject();
        const QJsonValue type = link.value(QStringLiteral("type"));
        // A link without a type counts as "watch". Lowercasing makes "Download" drop out as well;
        // other kinds are kept.
        const QString kind = type.isUndefined() || type.isNull() ? QStringLiteral("watch") : JsonRead::text(type).toLower();
        if (kind == QLatin1String("download"))
            continue;
        // Trimming serves this test only: a URL of mere blanks is dropped, while a kept link goes
        // on unchanged.
        if (JsonRead::text(link.value(QStringLiteral("url"))).trimmed().isEmpty())
            continue;
        links.append(link);
    }
    return links;
}

QString PlayerSource::resolveMediaUrl(const QString &url) const
{
    const QString trimmed = url.trimmed();
    return m_server ? m_server->absoluteMediaUrl(trimmed) : trimmed;
}

QString PlayerSource::remembered(qint64 user, qint64 titleId, std::optional<qint64> episodeId) const
{
    // A store that cannot be read remembers nothing.
    try {
        // init() comes before get() for the user in question on each read, inside the try so that
        // a failure of either reads as nothing saved.
        m_preferences->init(user);
        return m_preferences->get(user, titleId, episodeId).value_or(QString());
    } catch (...) {
        return {};
    }
}

PlayerSource::Link PlayerSource::chooseLink(const QJsonObject &answer, const QList<QJsonObject> &links,
                                            std::optional<qint64> user, qint64 titleId,
                                            std::optional<qint64> preferenceEpisode, const QString &fallbackSubtitle) const
{
    // The first link is the default and stays when there is no user, no store, nothing saved, or a
    // saved URL the answer no longer offers.
    QJsonObject choice = links.first();
    if (user && m_preferences) {
        const QString saved = remembered(*user, titleId, preferenceEpisode);
        if (!saved.isEmpty()) {
            for (const QJsonObject &link : links) {
                const QString url = JsonRead::text(link.value(QStringLiteral("url")));
                // The saved URL is compared both with the link as the server wrote it and with its
                // resolved form, because the player is given the resolved one and may have saved
                // that.
                if (url == saved || resolveMediaUrl(url) == saved) {
                    choice = link;
                    break;
                }
            }
        }
    }
    Link out;
    // Links may name their file by a path on the server, as other media paths do.
    out.videoUrl = resolveMediaUrl(JsonRead::text(choice.value(QStringLiteral("url"))));
    out.quality = JsonRead::text(choice.value(QStringLiteral("quality")));
    out.subtitleUrl = resolveMediaUrl(JsonRead::text(answer.value(QStringLiteral("subtitle_url"))));
    if (out.subtitleUrl.isEmpty())
        out.subtitleUrl = fallbackSubtitle;
    return out;
}

std::optional<QString> PlayerSource::rememberedMovieUrl(std::optional<qint64> user, const Movie &movie,
                                                        std::optional<qint64> episodeId) const
{
    if (!user || !m_preferences)
        return std::nullopt;
    // A saved URL equal to the movie's own gives none, so a returned value always means a real
    // change of source.
    const QString saved = remembered(*user, movie.id, episodeId);
    // Only a movie's URL is replaced; an episode handed with a URL plays it.
    if (saved.isEmpty() || saved == movie.videoUrl || episodeId)
        return std::nullopt;
    return saved;
}

Movie PlayerSource::withSource(const Movie &movie, const QString &videoUrl, const QString &subtitleUrl)
{
    // Starts from an empty record and copies field by field, so a field added to Movie is lost
    // here unless it is copied too.
    Movie m;
    m.id = movie.id;
    m.title = movie.title;
    m.description = movie.description;
    m.posterUrl = movie.posterUrl;
    m.backdropUrl = movie.backdropUrl;
    m.rating = movie.rating;
    m.releaseDate = movie.releaseDate;
    m.genre = movie.genre;
    m.duration = movie.duration;
    m.director = movie.director;
    m.cast = movie.cast;
    m.isSeries = movie.isSeries;
    m.videoUrl = videoUrl;
    m.subtitleUrl = subtitleUrl;
    return m;
}
