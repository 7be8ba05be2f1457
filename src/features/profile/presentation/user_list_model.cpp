/*
 * Serves user rows to QML: roleNames() publishes the property names and data() maps the same roles
 * to fields of one row. A new role needs an entry in the enum and in both methods.
 */
#include "user_list_model.h"

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    // Keeps rowAt() within the list; a stale or invalid index gets an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const UserListRows::Row &row = rowAt(index.row());
    switch (role) {
    case UserIdRole:
        // A double for QML, which has no 64-bit integer; ids stay far below 2^53.
        return double(row.id.value_or(0));
    case NameRole:
        return row.name;
    case UsernameRole:
        return row.username;
    case InitialRole:
        return row.initial;
    case ImageUrlRole:
        return row.imageUrl;
    case VerifiedRole:
        return row.verified;
    default:
        return {};
    }
}

QHash<int, QByteArray> UserListModel::roleNames() const
{
    return {{UserIdRole, "userId"},   {NameRole, "name"},         {UsernameRole, "username"},
            {InitialRole, "initial"}, {ImageUrlRole, "imageUrl"}, {VerifiedRole, "verified"}};
}
