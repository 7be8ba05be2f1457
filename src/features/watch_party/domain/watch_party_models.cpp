/*
 * Presents member and chat rows to the views by role. data() picks one field of a row, and
 * roleNames() gives the name under which a delegate reads it, so a new role needs an entry in
 * both.
 */
#include "watch_party_models.h"

WatchPartyMembersModel::WatchPartyMembersModel(QObject *parent)
    : ListModel<WatchPartyMember>(parent)
{
    // Rows are handed in through replace and append, so there is no further page for a view to ask
    // for.
    setAtEnd(true);
}

QVariant WatchPartyMembersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WatchPartyMember &m = rowAt(index.row());
    switch (role) {
    case UserIdRole:
        return m.userId;
    case UsernameRole:
        return m.username;
    case AvatarRole:
        return m.avatar;
    case StatusRole:
        return m.status;
    case IsCreatorRole:
        return m.isCreator;
    case JoinedAtRole:
        return m.joinedAt;
    case IsActiveRole:
        // Derived from the status: a status change can alter this role too, so both belong in the
        // roles given to setAt.
        return m.isActive();
    default:
        return {};
    }
}

QHash<int, QByteArray> WatchPartyMembersModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {UsernameRole, "username"}, {AvatarRole, "avatar"}, {StatusRole, "status"},
            {IsCreatorRole, "isCreator"}, {JoinedAtRole, "joinedAt"}, {IsActiveRole, "isActive"}};
}

WatchPartyMessagesModel::WatchPartyMessagesModel(QObject *parent)
    : ListModel<WatchPartyChatRow>(parent)
{
    setAtEnd(true);
}

QVariant WatchPartyMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WatchPartyChatRow &row = rowAt(index.row());
    switch (role) {
    case IdRole:
        return row.message.id;
    case UserIdRole:
        return row.message.userId;
    case UsernameRole:
        return row.message.username;
    case MessageRole:
        return row.message.message;
    case CreatedAtRole:
        return row.message.createdAt;
    case AvatarRole:
        return row.message.avatar;
    case PendingRole:
        // A local copy is pending until its sending fails; then this turns false and sendFailed
        // true, so a row never shows both.
        return row.localCopy && !row.sendFailed;
    case SendFailedRole:
        return row.sendFailed;
    default:
        return {};
    }
}

QHash<int, QByteArray> WatchPartyMessagesModel::roleNames() const
{
    // The id is exposed as "messageId" because `id` has a meaning of its own in QML.
    return {{IdRole, "messageId"}, {UserIdRole, "userId"}, {UsernameRole, "username"}, {MessageRole, "message"},
            {CreatedAtRole, "createdAt"}, {AvatarRole, "avatar"}, {PendingRole, "pending"}, {SendFailedRole, "sendFailed"}};
}
