/*
 * Builds the continue-watching rows of the own profile by running the shared cw_items steps in a
 * fixed order. buildRows() starts from the server's rows, while remergeOffline() starts from
 * finished rows and repeats only the merge, the sort and the removal of hidden rows.
 */
#include "features/profile/domain/own_profile_cw.h"

#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

namespace OwnProfileCw {

cw_items::Rules rules()
{
    cw_items::Rules r;
    r.episodeTimesAsInstants = false;
    r.movieArtworkFromCatalogue = false;
    r.artworkFillsOriginalTitle = false;
    return r;
}

QList<QJsonObject> buildRows(const QList<QJsonObject> &server, const Catalogue &catalogue, const cw_items::Local &local,
                             const QList<OfflineWatchRecord> &offline, const QStringList &hidden)
{
    const cw_items::Rules r = rules();
    QList<QJsonObject> rows;
    {
        // The block ends this index's life once the rows are flattened; the artwork below uses a
        // wider one.
        const cw_items::CatalogueIndex firstList({catalogue.all});
        rows = cw_items::flattenServerRows(server, firstList, local, r);
    }
    if (!offline.isEmpty())
        mergeOfflineIntoCwFlat(rows, offline);
    const cw_items::CatalogueIndex joined({catalogue.all, catalogue.series, catalogue.bestRecentSeries, catalogue.updatedSeries});
    cw_items::enrichArtwork(rows, joined, nullptr, r);
    // Sorting comes after the merge so that offline records find their place among the server's
    // rows, and hiding comes last so that it covers them too.
    cw_items::globalSort(rows, local);
    cw_items::removeHidden(rows, hidden);
    return rows;
}

QList<QJsonObject> remergeOffline(QList<QJsonObject> rows, const QList<OfflineWatchRecord> &offline,
                                  const cw_items::Local &local, const QStringList &hidden)
{
    mergeOfflineIntoCwFlat(rows, offline);
    cw_items::globalSort(rows, local);
    cw_items::removeHidden(rows, hidden);
    return rows;
}

QString removeQuestion(const QJsonObject &row)
{
    const QString title = JsonRead::text(row.value(QStringLiteral("title")));
    // A row without a title gets a question without the quoted name, which would otherwise show
    // empty quotes.
    if (title.isEmpty())
        return QStringLiteral("آیا مطمئنی این مورد از لیست ادامه تماشا حذف شود؟");
    return PersianUtils::sentence(QStringLiteral("آیا مطمئنی «%1» از لیست ادامه تماشا حذف شود؟"), {title});
}

} // namespace OwnProfileCw
