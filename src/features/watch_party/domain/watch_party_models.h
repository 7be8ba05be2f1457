#pragma once

#include "foundation/list_model.h"
#include "watch_party_records.h"

// The room's members and chat as the panels read them: rows change one by one (a member who
// joins, a status, a message that arrives), so the views keep their delegates.

class WatchPartyMembersModel : public ListModel<WatchPartyMember>
{
    Q_OBJECT

public:
    enum Role { UserIdRole = Qt::UserRole + 1, UsernameRole, AvatarRole, StatusRole, IsCreatorRole, JoinedAtRole, IsActiveRole };

    explicit WatchPartyMembersModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void replace(QList<WatchPartyMember> members) { replaceRows(std::move(members)); }
    void append(const WatchPartyMember &member) { appendRows({member}); }
    void removeAt(int row) { removeRow(row); }
    void setAt(int row, const WatchPartyMember &member, const QList<int> &roles) { setRow(row, member, roles); }

protected:
    void fetchNextPage() override { setAtEnd(true); }
};

// One line of the chat: the message, and for a message this device sent, whether it is still
// the local copy and whether sending it failed.
struct WatchPartyChatRow
{
    WatchPartyMessage message;
    bool localCopy = false;
    bool sendFailed = false;
};

class WatchPartyMessagesModel : public ListModel<WatchPartyChatRow>
{
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, UserIdRole, UsernameRole, MessageRole, CreatedAtRole, AvatarRole, PendingRole, SendFailedRole };

    explicit WatchPartyMessagesModel(QObject *parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void replace(QList<WatchPartyChatRow> rows) { replaceRows(std::move(rows)); }
    void append(const WatchPartyChatRow &row) { appendRows({row}); }
    void setAt(int row, const WatchPartyChatRow &value, const QList<int> &roles) { setRow(row, value, roles); }

protected:
    void fetchNextPage() override { setAtEnd(true); }
};
