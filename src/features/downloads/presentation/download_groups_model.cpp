/*
 * Feeds the download cards to the view and applies each reload with as few change notices as it
 * can. When the new rows carry the same keys in the same order, the rows are compared field by
 * field and only the differing roles are reported. A different count, key or order replaces the
 * whole list and is counted in m_resets.
 */
#include "download_groups_model.h"

#include "foundation/persian_utils.h"

QVariant DownloadGroupsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const DownloadCardRow &r = rowAt(index.row());
    switch (role) {
    case KeyRole:
        return r.group.key;
    case TitleRole:
        // The line is shaped only on reading; update() compares the stored titles as they are.
        return PersianUtils::nameLine(r.group.title);
    case PosterUrlRole:
        return r.group.posterUrl;
    case BackdropUrlRole:
        return r.group.backdropUrl;
    case IsSeriesRole:
        return r.group.isSeries;
    case ExpandedRole:
        return r.expanded;
    case CardRow:
        return r.card;
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadGroupsModel::roleNames() const
{
    return {{KeyRole, "key"},
            {TitleRole, "title"},
            {PosterUrlRole, "posterUrl"},
            {BackdropUrlRole, "backdropUrl"},
            {IsSeriesRole, "isSeries"},
            {ExpandedRole, "expanded"},
            {CardRow, "card"}};
}

int DownloadGroupsModel::indexOfKey(const QString &key) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (rowAt(i).group.key == key)
            return i;
    }
    return -1;
}

void DownloadGroupsModel::update(QList<DownloadCardRow> rows)
{
    // The size is compared first, so the key loop never reads past the end of either list; it
    // stops at the first difference. Keys a, b against b, a already count as different.
    bool sameKeys = rows.size() == rowCount();
    for (int i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).group.key == rowAt(i).group.key;
    if (!sameKeys) {
        ++m_resets;
        replaceRows(std::move(rows));
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        const DownloadCardRow &old = rowAt(i);
        DownloadCardRow &now = rows[i];
        QList<int> roles;
        if (now.group.title != old.group.title)
            roles << TitleRole;
        if (now.group.posterUrl != old.group.posterUrl)
            roles << PosterUrlRole;
        if (now.group.backdropUrl != old.group.backdropUrl)
            roles << BackdropUrlRole;
        if (now.expanded != old.expanded)
            roles << ExpandedRole;
        if (now.card != old.card)
            roles << CardRow;
        // Comes after all comparisons, because the row is moved away here. A card with no
        // differing role is skipped and causes no notice.
        if (!roles.isEmpty())
            setRow(i, std::move(now), roles);
    }
}
