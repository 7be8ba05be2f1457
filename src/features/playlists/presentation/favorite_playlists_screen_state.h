#pragma once

#include "playlist_grid_screen_state.h"

#include <QJsonObject>
#include <QQmlEngine>
#include <QSet>

// "/favorite-playlists": the playlists the signed-in user liked. A tap takes the like back: the
// card leaves at once and comes back if the server refuses. The last list is kept per user, so
// after a change of account the other user's likes never show. Loading, the cache and the status
// are PlaylistGridScreenState's.
class FavoritePlaylistsScreenState : public PlaylistGridScreenState
{
    Q_OBJECT
    QML_ELEMENT

public:
    static inline const QString kSignedOut = QStringLiteral("وارد نشده‌اید");

    explicit FavoritePlaylistsScreenState(QObject *parent = nullptr);
    explicit FavoritePlaylistsScreenState(ScreenContext context, QObject *parent = nullptr);
    ~FavoritePlaylistsScreenState() override;

    [[nodiscard]] QString emptyText() const override;
    [[nodiscard]] QString emptyHint() const override;
    [[nodiscard]] QSet<qint64> pendingUnlikes() const { return m_pending; }

    // ---- actions ----
    // Takes back the like of the shown card at `index`.
    Q_INVOKABLE void unlike(int index);
    Q_INVOKABLE void openExplore();

Q_SIGNALS:
    void unlikeFinished();

protected:
    [[nodiscard]] QString cacheKey() const override;
    [[nodiscard]] std::optional<QString> unavailable() const override;
    [[nodiscard]] QCoro::Task<QList<QJsonObject>> request(ApiService &api) const override;
    void showPlaylists() override;

private:
    void rebuild();
    QCoro::Task<> sendUnlike(qint64 userId, qint64 playlistId);

    // The likes taken back since the last load: their cards stay out of the grid.
    QSet<qint64> m_pending;
};
