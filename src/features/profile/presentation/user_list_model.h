#pragma once

#include "features/profile/domain/user_list_rows.h"
#include "foundation/list_model.h"

#include <QHash>
#include <QList>

// The rows of a user list that leads to public profiles: the friend search's results and the
// followers and following sheets. The whole list comes with one answer; there are no pages.
class UserListModel : public ListModel<UserListRows::Row>
{
    Q_OBJECT

public:
    // "userId" is 0 when the map names no user, so a row can always be bound.
    enum Role { UserIdRole = Qt::UserRole + 1, NameRole, UsernameRole, InitialRole, ImageUrlRole, VerifiedRole };
    using ListModel::ListModel;

    void setUsers(QList<UserListRows::Row> rows) { replaceRows(std::move(rows)); }
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    void fetchNextPage() override {}
};
