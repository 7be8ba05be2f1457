#pragma once

#include "data/models/movie.h"
#include "data/stores/cw_items.h"
#include "data/stores/offline_watch_store.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// The rows of the own profile's continue-watching tab, built from the same steps as the home
// row but with the profile's reading rules: episodes are ordered by their time texts, a movie
// keeps its own backdrop, and the artwork is looked up in every catalogue list at once.
namespace OwnProfileCw {

// The catalogue lists, in the order a title is looked up in them. The first list alone serves
// the flattening; all four, joined, the artwork.
struct Catalogue
{
    const QList<Movie> *all = nullptr;
    const QList<Movie> *series = nullptr;
    const QList<Movie> *bestRecentSeries = nullptr;
    const QList<Movie> *updatedSeries = nullptr;
};

[[nodiscard]] cw_items::Rules rules();

// The full load: the server's rows flattened and mirrored, the offline records merged, the
// artwork filled, sorted newest first, hidden rows dropped.
[[nodiscard]] QList<QJsonObject> buildRows(const QList<QJsonObject> &server, const Catalogue &catalogue,
                                           const cw_items::Local &local, const QList<OfflineWatchRecord> &offline,
                                           const QStringList &hidden);

// The quick re-merge of offline records into rows already shown: no artwork, no mirroring,
// and a row the full load dropped never comes back.
[[nodiscard]] QList<QJsonObject> remergeOffline(QList<QJsonObject> rows, const QList<OfflineWatchRecord> &offline,
                                                const cw_items::Local &local, const QStringList &hidden);

// The question of the removal dialog for a row.
[[nodiscard]] QString removeQuestion(const QJsonObject &row);

} // namespace OwnProfileCw
