#pragma once

#include "features/social/presentation/social_list_state.h"
#include "data/api/server_config.h"

#include <QAbstractItemModel>
#include <QQmlEngine>
#include <QSet>

class FollowRequestModel;

// The follow requests screen (route "/request"): the users who asked to follow the signed-in
// user's private account, each accepted or rejected in place. Every opening loads afresh.
//
// A request with an accept or reject on its way is busy: its buttons do nothing until the
// answer, so no write goes out twice. A row without a usable id has no working buttons.
class RequestScreenState : public SocialListState
{
    Q_OBJECT
    QML_ELEMENT

    // One row a request (FollowRequestModel's roles).
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)

public:
    explicit RequestScreenState(QObject *parent = nullptr);
    ~RequestScreenState() override;

    [[nodiscard]] QAbstractItemModel *rows() const;
    [[nodiscard]] FollowRequestModel *rowModel() const { return m_rows; }
    [[nodiscard]] bool isBusy(qint64 id) const { return m_busyIds.contains(id); }

    // Pull-to-refresh.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void accept(int index);
    Q_INVOKABLE void reject(int index);

    QCoro::Task<> loadRequests();

Q_SIGNALS:
    // An accept or reject has had its answer.
    void answered(qint64 id, bool accepted, bool ok);

protected:
    void started() override;
    void itemsReplaced() override;

private:
    void answer(int index, bool accept);
    QCoro::Task<> send(qint64 id, bool accept);

    ServerConfig m_server;
    QSet<qint64> m_busyIds;
    FollowRequestModel *m_rows;
};
