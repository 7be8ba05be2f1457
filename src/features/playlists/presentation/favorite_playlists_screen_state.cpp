#include "favorite_playlists_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "features/playlists/domain/playlist_rules.h"
#include "foundation/detached.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/change_channels.h"

namespace {

const QString kCachePrefix = QStringLiteral("favorite_playlists_");

} // namespace

FavoritePlaylistsScreenState::FavoritePlaylistsScreenState(QObject *parent)
    : FavoritePlaylistsScreenState(ScreenContext::current(), parent)
{
}

FavoritePlaylistsScreenState::FavoritePlaylistsScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(screenContext().server())
    , m_cards(new PlaylistCardModel(this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
}

FavoritePlaylistsScreenState::~FavoritePlaylistsScreenState() = default;

QAbstractItemModel *FavoritePlaylistsScreenState::cardsModel() const
{
    return m_cards;
}

QString FavoritePlaylistsScreenState::cacheKey() const
{
    const std::optional<qint64> user = screenContext().userId();
    return user ? kCachePrefix + QString::number(*user) : QString();
}

void FavoritePlaylistsScreenState::started()
{
    const QString key = cacheKey();
    ScreenCache *cache = screenContext().cache();
    if (cache && !key.isEmpty()) {
        if (const auto cached = cache->get<QList<QJsonObject>>(key); cached && !cached->isEmpty()) {
            m_playlists = *cached;
            m_loading = false;
            rebuild();
            Q_EMIT viewChanged();
        }
    }
    if (PlaylistEvents *events = screenContext().playlistEvents())
        connect(events, &PlaylistEvents::changed, this, [this] { runDetached(loadPlaylists()); });
    runDetached(loadPlaylists());
}

QString FavoritePlaylistsScreenState::mode() const
{
    if (m_loading)
        return QStringLiteral("loading");
    if (m_error)
        return QStringLiteral("error");
    return m_visible.isEmpty() ? QStringLiteral("empty") : QStringLiteral("grid");
}

void FavoritePlaylistsScreenState::rebuild()
{
    m_visible.clear();
    QList<PlaylistCardRow> rows;
    for (const QJsonObject &p : std::as_const(m_playlists)) {
        PlaylistCardRow row = PlaylistCardRow::fromMap(p, m_server);
        if (m_pending.contains(row.id))
            continue;
        m_visible.append(p);
        rows.append(std::move(row));
    }
    m_cards->setCards(std::move(rows));
}

QCoro::Task<> FavoritePlaylistsScreenState::loadPlaylists()
{
    QPointer<FavoritePlaylistsScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    const std::optional<qint64> user = screenContext().userId();
    if (!user || *user <= 0) {
        m_loading = false;
        m_error = kSignedOut;
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
        co_return;
    }
    if (m_playlists.isEmpty()) {
        m_loading = true;
        m_error.reset();
        Q_EMIT viewChanged();
    }
    const QString key = cacheKey();
    QPointer<ApiService> api = m_api;
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        if (!api)
            throw ApiException(QStringLiteral("خطای شبکه"));
        answer = co_await api->getFavoritePlaylists(*user);
    } catch (const std::exception &e) {
        failure = ApiException::shownText(e);
    }
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    if (answer) {
        m_playlists = *answer;
        m_pending.clear();
        m_error.reset();
        rebuild();
        if (ScreenCache *cache = screenContext().cache(); cache && !key.isEmpty())
            cache->set(key, QVariant::fromValue(*answer));
    } else if (m_playlists.isEmpty()) {
        m_error = failure;
    }
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
}

void FavoritePlaylistsScreenState::reload()
{
    runDetached(loadPlaylists());
}

void FavoritePlaylistsScreenState::unlike(int index)
{
    if (index < 0 || index >= m_cards->rowCount())
        return;
    const qint64 id = m_cards->rowAt(index).id;
    const std::optional<qint64> user = screenContext().userId();
    if (id <= 0 || !user || *user <= 0)
        return;
    const bool wasEmpty = m_visible.isEmpty();
    m_pending.insert(id);
    rebuild();
    if (wasEmpty != m_visible.isEmpty())
        Q_EMIT viewChanged();
    runDetached(sendUnlike(*user, id));
}

QCoro::Task<> FavoritePlaylistsScreenState::sendUnlike(qint64 userId, qint64 playlistId)
{
    QPointer<FavoritePlaylistsScreenState> self(this);
    QPointer<ApiService> api = m_api;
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
        const bool wasEmpty = m_visible.isEmpty();
        rebuild();
        if (wasEmpty != m_visible.isEmpty())
            Q_EMIT viewChanged();
    }
    Q_EMIT unlikeFinished();
}

void FavoritePlaylistsScreenState::openExplore()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/explore-playlists"));
}

void FavoritePlaylistsScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
