#pragma once

#include "playlist_card_model.h"
#include "presentation/shell/screen_state.h"
#include "data/api/server_config.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;

// "/favorite-playlists": the playlists the signed-in user liked. A tap takes the like back: the
// card leaves at once and comes back if the server refuses. The last list is kept per user, so
// after a change of account the other user's likes never show.
class FavoritePlaylistsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    // "loading", "error", "grid" or "empty".
    Q_PROPERTY(QString mode READ mode NOTIFY viewChanged)
    Q_PROPERTY(QString error READ error NOTIFY viewChanged)
    Q_PROPERTY(QAbstractItemModel *cards READ cardsModel CONSTANT)

public:
    static inline const QString kSignedOut = QStringLiteral("وارد نشده‌اید");

    explicit FavoritePlaylistsScreenState(QObject *parent = nullptr);
    explicit FavoritePlaylistsScreenState(ScreenContext context, QObject *parent = nullptr);
    ~FavoritePlaylistsScreenState() override;

    [[nodiscard]] QString mode() const;
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] const QList<QJsonObject> &playlists() const { return m_playlists; }
    [[nodiscard]] QSet<qint64> pendingUnlikes() const { return m_pending; }
    [[nodiscard]] PlaylistCardModel *cards() const { return m_cards; }
    [[nodiscard]] QAbstractItemModel *cardsModel() const;

    // ---- actions ----
    Q_INVOKABLE void reload();
    // Takes back the like of the shown card at `index`.
    Q_INVOKABLE void unlike(int index);
    Q_INVOKABLE void openExplore();
    Q_INVOKABLE void back();

    QCoro::Task<> loadPlaylists();

Q_SIGNALS:
    void viewChanged();
    void loadFinished();
    void unlikeFinished();

protected:
    void started() override;

private:
    [[nodiscard]] QString cacheKey() const;
    void rebuild();
    QCoro::Task<> sendUnlike(qint64 userId, qint64 playlistId);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    ServerConfig m_server;

    QList<QJsonObject> m_playlists;
    // The playlists the grid shows: those whose like was not taken back since the last load.
    QList<QJsonObject> m_visible;
    QSet<qint64> m_pending;
    bool m_loading = true;
    std::optional<QString> m_error;
    LoadGeneration m_loads;
    PlaylistCardModel *m_cards;
};
