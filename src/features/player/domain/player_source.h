#pragma once

#include "data/api/server_config.h"
#include "data/models/movie.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class LocalLinkPreference;

// Which link or file the title player opens: the link handed over by the route, the link the
// user played last time for this title or episode, the first playable link of the server's
// answer, or a downloaded file.
class PlayerSource
{
public:
    // What the player does first with what the route handed over.
    enum class Step {
        NoMovie,        // nothing to play at all
        EpisodeLinks,   // no URL: ask the server for the episode's links
        MovieLinks,     // no URL: ask the server for the title's links
        NoLink,         // no URL and nothing to ask for
        OfflineFile,    // a downloaded file, opened after a short pause
        ChosenLink,     // a link the user picked: opened as it is
        RememberedLink, // a URL that the link remembered for the title may replace first
    };
    static Step firstStep(bool hasMovie, const Movie &movie, std::optional<qint64> episodeId, bool offline,
                          bool userSelectedLink);

    // The source taken from a links answer.
    struct Link
    {
        QString videoUrl;
        QString subtitleUrl;
        // Empty when the link names none (the quality known before stays).
        QString quality;
    };

    // `preferences` may be null (nothing is remembered). Media paths are resolved against
    // `server`; none leaves them as given.
    PlayerSource(LocalLinkPreference *preferences, std::optional<ServerConfig> server);

    // The links of an answer that can be played: not downloads, with a URL, in their order.
    static QList<QJsonObject> playableLinks(const QJsonObject &answer);
    // The link to play out of `links` (not empty): the one remembered for the title (or, with
    // `preferenceEpisode`, the episode) when the answer still offers it, else the first. The
    // answer's subtitle, else `fallbackSubtitle`.
    [[nodiscard]] Link chooseLink(const QJsonObject &answer, const QList<QJsonObject> &links, std::optional<qint64> user,
                                  qint64 titleId, std::optional<qint64> preferenceEpisode,
                                  const QString &fallbackSubtitle) const;
    // The remembered URL that replaces a movie's own one, or none. An episode handed over with
    // a URL always plays that URL.
    [[nodiscard]] std::optional<QString> rememberedMovieUrl(std::optional<qint64> user, const Movie &movie,
                                                            std::optional<qint64> episodeId) const;
    [[nodiscard]] QString resolveMediaUrl(const QString &url) const;
    // The record's basic fields (id, texts, images, rating, credits, kind) with another video
    // and subtitle; the other fields are left empty.
    static Movie withSource(const Movie &movie, const QString &videoUrl, const QString &subtitleUrl);

private:
    [[nodiscard]] QString remembered(qint64 user, qint64 titleId, std::optional<qint64> episodeId) const;

    LocalLinkPreference *m_preferences;
    std::optional<ServerConfig> m_server;
};
