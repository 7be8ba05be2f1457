#pragma once

#include "presentation/shell/screen_state.h"
#include "actor_environment.h"
#include "actor_tiles_model.h"

#include <QObject>
#include <QQmlEngine>

#include <QCoroTask>

// The state of the favourite actors screen (route "/favorite-actors"): the people the signed-in
// user marked, loaded when the screen opens and on each pull to refresh.
class FavoriteActorsState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(ActorTilesModel *cards READ cards CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static inline const QString kSignedOut = QStringLiteral("وارد نشده‌اید");

    explicit FavoriteActorsState(QObject *parent = nullptr);
    ~FavoriteActorsState() override;

    [[nodiscard]] ActorTilesModel *cards() { return &m_cards; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void openActor(int index);
    Q_INVOKABLE void back();

    QCoro::Task<> loadFavorites();

Q_SIGNALS:
    void changed();
    void loadFinished(bool ok);

protected:
    void componentComplete() override { start(); }
    void started() override;

private:
    ActorEnvironment m_env;
    ActorTilesModel m_cards;
    bool m_loading = true;
    QString m_error;
};
