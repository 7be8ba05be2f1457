#pragma once

#include "data/api/server_config.h"
#include "data/models/movie.h"

#include <QString>
#include <QVariant>

#include <optional>

// What the title player is given through the "/player" route.
struct PlayerRouteConfig
{
    // Absent only when the caller passed none; such a screen refuses to play.
    std::optional<Movie> movie;
    std::optional<qint64> episodeId;
    std::optional<QString> quality;
    // Milliseconds.
    std::optional<qint64> startPositionMs;
    std::optional<qint64> seasonNumber;
    std::optional<qint64> episodeNumber;
    std::optional<QString> episodeTitle;
    bool userSelectedLink = false;
    bool offline = false;
    qint64 offlineSeriesId = 0;
    QString offlineSeriesTitle;
    QString offlineRowTitle;
    bool offlineAskResume = false;
};

// Reads the "/player" argument: a Movie alone, or the argument map (a QVariantMap or a
// QJsonObject) with the keys "movie", "episode_id", "quality", "start_position" (milliseconds),
// "season_number", "episode_number", "episode_title", "user_selected_link", "offline",
// "offline_series_id", "offline_series_title", "offline_row_title", "offline_ask_resume". A
// map's "movie" may also be the record's JSON (as a QJsonObject or a QVariantMap), read against
// the given server's media paths. Values of another type are logged and read as absent.
// Script values from QML are the caller's to unwrap first.
class PlayerRouteReader
{
public:
    explicit PlayerRouteReader(ServerConfig server);

    [[nodiscard]] PlayerRouteConfig read(const QVariant &argument) const;

private:
    [[nodiscard]] std::optional<Movie> readMovie(const QVariant &value) const;

    ServerConfig m_server;
};
