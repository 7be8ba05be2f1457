#pragma once

#include "data/models/movie.h"
#include "features/watch_party/domain/watch_party_records.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The rules of the rooms lobby and the create-room screen that hold no view: reading a member
// count, the code of an invitation, the episode badge, the seeded order of the titles offered
// for a new room and what an episode choice hands on.
namespace LobbyRules {

// How many people watch, from the `data` of a `wp_get` answer: the members that have not left
// (every member when none has a status), else the room's `members_count`. None when neither can
// be read, so a count already shown stays.
std::optional<int> extractWatchCount(const QJsonObject &data);

// The room code in what the user typed into the join field: after "nivra://watch/", after the
// last "/" of a link of the product's site ("<site>/watch/..."), else the trimmed text itself.
// Empty when nothing is left. `siteHost` empty: the build's site host.
QString roomCodeFromText(const QString &text, const QString &siteHost = {});

// True when a `wp_get` answer's room has a status other than "active" (closed by its host).
bool roomEnded(const QJsonObject &data);

// True when a failed join says the room is gone (its record is then dropped from the lobby).
bool isMissingRoom(const QString &failureText);

// "ف S · ق E" in Persian digits (a number below 1 shown as 1) for a series with a season or an
// episode above 0; empty otherwise.
QString episodeBadge(bool isSeries, qint64 season, qint64 episode);

// N + " نفر در حال تماشا", N in Persian digits.
QString watchersLine(qint64 count);

// ---- the create-room screen ----

inline constexpr int kSeedLimit = 60;

// The seed of the offered titles' order: the ids of both lists sorted, folded from 17 as
// (seed * 31 + id) in the low 30 bits. The same catalogue gives the same order every time.
quint32 catalogSeed(const QList<qint64> &movieIds, const QList<qint64> &seriesIds);

// A catalogue title as a title for a room: the room search's record when it offers qualities,
// else one made from the catalogue title without qualities.
WatchPartyMovie toWp(const Movie &title, const QHash<qint64, WatchPartyMovie> &searched);

// The offered titles: both lists sorted by id, shuffled with one generator seeded from
// catalogSeed (movies, then series), then a movie and a series in turn up to 60 titles; the
// list that lasts longer goes on alone.
QList<WatchPartyMovie> seedTitles(QList<Movie> movies, QList<Movie> series, const QHash<qint64, WatchPartyMovie> &searched);

// With an empty catalogue: the searched titles that offer qualities, best rated first (then the
// higher id), at most 60.
QList<WatchPartyMovie> searchFallback(QList<WatchPartyMovie> searched);

// Search results: titles with qualities first, then by id, highest first.
QList<WatchPartyMovie> orderSearchResults(QList<WatchPartyMovie> results);

// Grid columns of the create-room screen: 10 from 800 px wide, else 3.
int gridColumns(double width);

// What the quality sheet is opened with after an episode was chosen.
struct EpisodeChoice
{
    qint64 episodeId = 0;
    QString episodeTitle;
    qint64 seasonNumber = 0;
    qint64 episodeNumber = 0;
};
EpisodeChoice episodeChoice(const QJsonObject &episode);

// ---- the episode and quality sheets ----

// An integer of a map read leniently: a number, or a text that parses; none otherwise.
std::optional<qint64> intOf(const QJsonValue &value);
// A map value as text ("" when absent or null; numbers written out).
QString textOf(const QJsonValue &value);

// "فصل " and the season's number ("?" without one) in Persian digits.
QString seasonLabel(const QJsonObject &season);

// One row of the episode sheet.
struct EpisodeRow
{
    QString number;   // Persian digits
    QString title;
    QString duration; // empty: no duration line
};
// `position` counts from 1.
EpisodeRow episodeRow(const QJsonObject &episode, int position);

// The episode as the sheet hands it on: a copy whose `season_number` is the selected season's
// when its own does not name a season of at least 1.
QJsonObject pickedEpisode(const QJsonObject &episode, const QJsonObject &season, int seasonIndex);

// The quality sheet's links grouped by version category, categories in the order of their first
// link, links in the server's order; download links dropped.
struct LinkGroups
{
    QStringList categories;
    QList<QList<QJsonObject>> links;

    // With fewer than two categories every link, else those of `category`.
    [[nodiscard]] QList<QJsonObject> current(int category) const;
};
LinkGroups groupLinks(const QJsonArray &links);

} // namespace LobbyRules
