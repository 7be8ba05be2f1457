#pragma once

#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantList>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;

// The follow requests screen (route "/request"): the users who asked to follow the signed-in
// user's private account, each accepted or rejected in place. Every opening loads afresh.
//
// A request with an accept or reject on its way is busy: its buttons do nothing until the
// answer, so no write goes out twice. A row without a usable id has no working buttons.
class RequestScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map a row: name, username, verified, avatarUrl, avatarLetter, busy, actionable.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit RequestScreenState(QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] int count() const { return int(m_requests.size()); }
    [[nodiscard]] bool isBusy(qint64 id) const { return m_busyIds.contains(id); }

    // Pull-to-refresh.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void accept(int index);
    Q_INVOKABLE void reject(int index);
    Q_INVOKABLE void back();

    QCoro::Task<> loadRequests();

Q_SIGNALS:
    void changed();
    void loadFinished();
    // An accept or reject has had its answer.
    void answered(qint64 id, bool accepted, bool ok);

protected:
    void started() override;

private:
    void answer(int index, bool accept);
    QCoro::Task<> send(qint64 id, bool accept);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;

    QList<QJsonObject> m_requests;
    bool m_loading = true;
    std::optional<QString> m_error;
    QSet<qint64> m_busyIds;
    LoadGeneration m_loads;
};
