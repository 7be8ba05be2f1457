/*
 * Shows the user's liked playlists and hides a card as soon as its like is taken back. unlike()
 * puts the id in m_pending, rebuild() leaves out the cards with such ids, and sendUnlike() carries
 * the request. A refusal removes the id and rebuilds, which brings the card back. Each rebuild
 * starts from the full playlists(), so a returning card keeps its place.
 */
#include "favorite_playlists_screen_state.h"

#include "data/api/api_service.h"
#include "foundation/detached.h"
#include "presentation/navigation/navigation_provider.h"

FavoritePlaylistsScreenState::FavoritePlaylistsScreenState(QObject *parent)
    : FavoritePlaylistsScreenState(ScreenContext::current(), parent)
{
}

FavoritePlaylistsScreenState::FavoritePlaylistsScreenState(ScreenContext context, QObject *parent)
    : PlaylistGridScreenState(std::move(context), parent)
{
}

FavoritePlaylistsScreenState::~FavoritePlaylistsScreenState() = default;

QString FavoritePlaylistsScreenState::emptyText() const
{
    return QStringLiteral("هنوز پلی‌لیستی لایک نکرده‌اید");
}

QString FavoritePlaylistsScreenState::emptyHint() const
{
    return QStringLiteral("با ضربه زدن روی ❤ پلی‌لیست‌ها را ذخیره کنید");
}

QString FavoritePlaylistsScreenState::cacheKey() const
{
    const std::optional<qint64> user = screenContext().userId();
    // User 7 gets the key favorite_playlists_7, apart from the entry of user 8.
    return user ? QStringLiteral("favorite_playlists_") + QString::number(*user) : QString();
}

std::optional<QString> FavoritePlaylistsScreenState::unavailable() const
{
    const std::optional<qint64> user = screenContext().userId();
    if (!user || *user <= 0)
        return kSignedOut;
    return std::nullopt;
}

QCoro::Task<QList<QJsonObject>> FavoritePlaylistsScreenState::request(ApiService &api) const
{
    // A missing user becomes 0, a value for which unavailable() gives the signed-out text.
    return api.getFavoritePlaylists(screenContext().userId().value_or(0));
}

void FavoritePlaylistsScreenState::showPlaylists()
{
    // A new list holds the server's word on every like taken back before it.
    m_pending.clear();
    rebuild();
}

void FavoritePlaylistsScreenState::rebuild()
{
    QList<PlaylistCardRow> rows;
    for (const QJsonObject &p : playlists()) {
        PlaylistCardRow row = PlaylistCardRow::fromMap(p, m_server);
        // Ids of 0 or less never enter m_pending, so a card without a readable id is not hidden
        // here.
        if (m_pending.contains(row.id))
            continue;
        rows.append(std::move(row));
    }
    setCards(std::move(rows));
}

void FavoritePlaylistsScreenState::unlike(int index)
{
    if (index < 0 || index >= cards()->rowCount())
        return;
    const qint64 id = cards()->rowAt(index).id;
    const std::optional<qint64> user = screenContext().userId();
    if (id <= 0 || !user || *user <= 0)
        return;
    const bool wasEmpty = cards()->rowCount() == 0;
    // The id must be in the set before rebuild(), or the card would stay. The request starts last,
    // so the grid changes without waiting for the server.
    m_pending.insert(id);
    rebuild();
    cardsChangedFrom(wasEmpty);
    runDetached(sendUnlike(*user, id));
}

QCoro::Task<> FavoritePlaylistsScreenState::sendUnlike(qint64 userId, qint64 playlistId)
{
    // The screen can be destroyed while the request runs, so members are touched after the wait
    // only once this pointer proves it still exists.
    QPointer<FavoritePlaylistsScreenState> self(this);
    QPointer<ApiService> api = m_api;
    // Stays false when the service is gone; that case and an exception both count as a refusal.
    bool ok = false;
    try {
        if (api)
            ok = co_await api->togglePlaylistLike(userId, playlistId);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    // A load that finished meanwhile cleared the pending ids: a refusal then has nothing to undo.
    if (!ok && m_pending.remove(playlistId)) {
        const bool wasEmpty = cards()->rowCount() == 0;
        rebuild();
        cardsChangedFrom(wasEmpty);
    }
    // Sent after success and refusal alike.
    Q_EMIT unlikeFinished();
}

void FavoritePlaylistsScreenState::openExplore()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/explore-playlists"));
}
