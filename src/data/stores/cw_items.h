#pragma once

#include "data/api/server_config.h"
#include "data/models/movie.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class CwBackdropStore;
class LocalPositionStore;
class LocalWatchTracker;

// The continue-watching item: a string-keyed map whose numbers may arrive as text. These are
// the pure steps that build, order and read the items; the feed that runs them against the
// server and the stores is ContinueWatchingFeed.
namespace cw_items {

// ---- lenient readers ----
// A number: a JSON number, or a text holding one ("1325.7", " 42 "). Anything else: absent.
std::optional<double> numberOf(const QJsonValue &value);
// A whole number: a JSON number truncated, or a text parsed the same way. Anything else: absent.
std::optional<qint64> integerOf(const QJsonValue &value);
// `key` read as a number, else `fallback`.
double number(const QJsonObject &item, const QString &key, double fallback = 0);
qint64 integer(const QJsonObject &item, const QString &key, qint64 fallback = 0);
// "is_series" is the number 1 (the text "1" counts: the server writes numbers as text too).
bool isSeries(const QJsonObject &item);
// The episode id of an item; an id below 1 counts as absent.
std::optional<qint64> episodeIdOf(const QJsonObject &item);
// A last-watched time as milliseconds since the epoch (0 when it cannot be read).
qint64 timeMillis(const QJsonValue &value);

// The local stores the steps read; either may be null (no user: nothing is looked up).
struct Local
{
    std::optional<qint64> userId;
    const LocalPositionStore *positions = nullptr;
    const LocalWatchTracker *tracker = nullptr;
};

// Where the home row and the profile's tab read the same server rows differently; the defaults
// are the home row's.
struct Rules
{
    // Episodes of one series ordered by their times read as instants. False: the time texts in
    // plain character order (the profile relies on the server writing one form throughout).
    bool episodeTimesAsInstants = true;
    // A movie row takes the catalogue's backdrop over its own and always carries an original
    // title. False: only an empty backdrop or original title is filled, and only when the
    // catalogue has one.
    bool movieArtworkFromCatalogue = true;
    // The artwork fill also fills an empty original title.
    bool artworkFillsOriginalTitle = true;
};

// The first title for each id, over catalogue lists taken in the order given. Built once per
// load: each item's look-up is then one probe instead of a scan of thousands of titles.
class CatalogueIndex
{
public:
    CatalogueIndex() = default;
    explicit CatalogueIndex(const QList<const QList<Movie> *> &lists);

    // The title whose id written as text equals the item's id as text (an id that is empty,
    // or a text that is not a plain number, matches nothing).
    [[nodiscard]] const Movie *find(const QJsonValue &id) const;
    [[nodiscard]] const Movie *find(qint64 id) const { return m_byId.value(id, nullptr); }
    [[nodiscard]] bool isEmpty() const { return m_byId.isEmpty(); }

private:
    QHash<qint64, const Movie *> m_byId;
};

// Raises the item's position (and with it the duration and progress) to the local record of
// this device when that is further on; never moves an item back.
QJsonObject applyLocalPositionMirror(QJsonObject item, std::optional<qint64> titleId, const Local &local);

// The server's rows as items: one per unfinished episode of a series (newest first within the
// series), one per unfinished movie.
QList<QJsonObject> flattenServerRows(const QList<QJsonObject> &rows, const QList<Movie> &catalogue, const Local &local);
// The same against an index of the catalogue, with the given reading rules.
QList<QJsonObject> flattenServerRows(const QList<QJsonObject> &rows, const CatalogueIndex &catalogue, const Local &local,
                                     const Rules &rules);

// The same from the continue-watching records of the home data.
QList<QJsonObject> fromHomeData(const QList<Movie> &records, const QList<Movie> &catalogue, const Local &local);

// Newest first by the later of the server's and the local time, then larger position, then
// higher episode number, then higher id. Does nothing without a user.
void globalSort(QList<QJsonObject> &items, const Local &local);

// Drops the items whose hidden-store identity is in `hidden`.
void removeHidden(QList<QJsonObject> &items, const QStringList &hidden);

// Fills empty backdrops from the persisted store; true when any item changed.
bool applyPersistedBackdrops(QList<QJsonObject> &items, const CwBackdropStore &store);
// Fills backdrops, posters and original titles from the first catalogue list that knows the id;
// backdrops taken are remembered in `store` (may be null).
bool enrichArtwork(QList<QJsonObject> &items, const QList<const QList<Movie> *> &catalogues, CwBackdropStore *store);
// The same against an index (every list, first title wins), with the given rules.
bool enrichArtwork(QList<QJsonObject> &items, const CatalogueIndex &catalogue, CwBackdropStore *store, const Rules &rules);

// ---- what the card shows ----
// Minutes left, rounded up; 0 without a duration or past it.
int remainingMinutes(const QJsonObject &item);
// "ف 2 · ق 5" for a series item with a season or episode above 0, else empty.
QString episodeLabel(const QJsonObject &item);
// "original_title" when not empty, else "title".
QString displayTitle(const QJsonObject &item);
// Progress as 0..1.
double progressFraction(const QJsonObject &item);

// ---- what opening an item hands the player ----
// The "/player" argument map of a streamed item, with the title record the API returned.
// Without `withEpisodeNumbers` the map carries no season and episode numbers.
QVariantMap playerArguments(const QJsonObject &item, const Movie &details, bool withEpisodeNumbers = true);
// The title record of a downloaded-file item: its path as the video URL.
Movie offlineMovie(const QJsonObject &item, std::optional<qint64> episodeId);
// The "/player" argument map of a downloaded-file item.
QVariantMap offlinePlayerArguments(const QJsonObject &item, std::optional<qint64> episodeId);
// The record the title page opens with when the details request failed.
Movie movieFromItem(const QJsonObject &item, const ServerConfig &server);

} // namespace cw_items
