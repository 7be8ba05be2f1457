/*
 * Shows a list of playlists as cards in a grid, first from the cache and then from the server. The
 * flow runs from started() to loadPlaylists(), which awaits the subclass's request(), stores the
 * answer in m_playlists, has showPlaylists() build the cards and rewrites the cache entry. The
 * status is not stored but worked out from the loading flag, the error and the card count, so
 * those are settled before viewChanged() is emitted.
 */
#include "playlist_grid_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "foundation/detached.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/change_channels.h"

PlaylistGridScreenState::PlaylistGridScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(screenContext().server())
    , m_cards(new PlaylistCardModel(this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
}

PlaylistGridScreenState::~PlaylistGridScreenState() = default;

QAbstractItemModel *PlaylistGridScreenState::cardsModel() const
{
    return m_cards;
}

void PlaylistGridScreenState::started()
{
    const QString key = cacheKey();
    ScreenCache *cache = screenContext().cache();
    if (cache && !key.isEmpty()) {
        // An empty cached list is treated like no cache at all: the grid stays in Loading until
        // the load ends instead of showing Empty first.
        if (const auto cached = cache->get<QList<QJsonObject>>(key); cached && !cached->isEmpty()) {
            m_playlists = *cached;
            m_loading = false;
            showPlaylists();
            Q_EMIT viewChanged();
        }
    }
    if (PlaylistEvents *events = screenContext().playlistEvents())
        connect(events, &PlaylistEvents::changed, this, [this] { runDetached(loadPlaylists()); });
    runDetached(loadPlaylists());
}

PlaylistGridScreenState::Status PlaylistGridScreenState::status() const
{
    // The order counts: zero cards mean Empty only when neither m_loading nor m_error is set.
    if (m_loading)
        return Status::Loading;
    if (m_error)
        return Status::Error;
    return m_cards->rowCount() == 0 ? Status::Empty : Status::Ready;
}

void PlaylistGridScreenState::setCards(QList<PlaylistCardRow> rows)
{
    m_cards->setCards(std::move(rows));
}

void PlaylistGridScreenState::cardsChangedFrom(bool wasEmpty)
{
    // wasEmpty is the caller's reading from before the change. Going from 1 card to 0 emits, going
    // from 3 to 2 does not, because status() stays the same.
    if (wasEmpty != (m_cards->rowCount() == 0))
        Q_EMIT viewChanged();
}

QCoro::Task<> PlaylistGridScreenState::loadPlaylists()
{
    QPointer<PlaylistGridScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    if (std::optional<QString> reason = unavailable()) {
        m_loading = false;
        m_error = std::move(reason);
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
        co_return;
    }
    // With playlists on show m_loading stays false, so a refresh never swaps the grid for the
    // Loading status.
    if (m_playlists.isEmpty()) {
        m_loading = true;
        m_error.reset();
        Q_EMIT viewChanged();
    }
    // Taken before the wait: the answer belongs to the user it was asked for.
    const QString key = cacheKey();
    QPointer<ApiService> api = m_api;
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        // Throwing here sends a vanished service down the same path as a failed request: both end
        // as a text in failure.
        if (!api)
            throw ApiException(QStringLiteral("خطای شبکه"));
        answer = co_await request(*api);
    } catch (const std::exception &e) {
        failure = ApiException::shownText(e);
    }
    // self is tested first, because m_loads is a member and is gone if the screen was destroyed
    // during the wait.
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    if (answer) {
        m_playlists = *answer;
        m_error.reset();
        showPlaylists();
        if (ScreenCache *cache = screenContext().cache(); cache && !key.isEmpty())
            cache->set(key, QVariant::fromValue(*answer));
    } else if (m_playlists.isEmpty()) {
        m_error = failure;
    }
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
}

void PlaylistGridScreenState::reload()
{
    runDetached(loadPlaylists());
}

void PlaylistGridScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
