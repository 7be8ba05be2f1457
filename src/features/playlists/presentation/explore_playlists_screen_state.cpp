#include "explore_playlists_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/stores/screen_cache.h"
#include "features/playlists/domain/playlist_rules.h"
#include "foundation/detached.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/change_channels.h"

namespace {

const QString kCacheKey = QStringLiteral("explore_playlists");

} // namespace

ExplorePlaylistsScreenState::ExplorePlaylistsScreenState(QObject *parent)
    : ExplorePlaylistsScreenState(ScreenContext::current(), parent)
{
}

ExplorePlaylistsScreenState::ExplorePlaylistsScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(screenContext().server())
    , m_cards(new PlaylistCardModel(this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
}

ExplorePlaylistsScreenState::~ExplorePlaylistsScreenState() = default;

QAbstractItemModel *ExplorePlaylistsScreenState::cardsModel() const
{
    return m_cards;
}

void ExplorePlaylistsScreenState::started()
{
    if (ScreenCache *cache = screenContext().cache()) {
        if (const auto cached = cache->get<QList<QJsonObject>>(kCacheKey); cached && !cached->isEmpty()) {
            m_sorted = PlaylistRules::sortedForExplore(*cached);
            m_names = PlaylistRules::preparedNames(m_sorted);
            m_loading = false;
            refilter();
            Q_EMIT viewChanged();
        }
    }
    if (PlaylistEvents *events = screenContext().playlistEvents())
        connect(events, &PlaylistEvents::changed, this, [this] { runDetached(loadPlaylists()); });
    runDetached(loadPlaylists());
}

QString ExplorePlaylistsScreenState::mode() const
{
    if (m_loading)
        return QStringLiteral("loading");
    if (m_error)
        return QStringLiteral("error");
    return m_shown.isEmpty() ? QStringLiteral("empty") : QStringLiteral("grid");
}

void ExplorePlaylistsScreenState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    const bool wasEmpty = m_shown.isEmpty();
    refilter();
    if (wasEmpty != m_shown.isEmpty())
        Q_EMIT viewChanged();
}

void ExplorePlaylistsScreenState::refilter()
{
    m_shown = PlaylistRules::filteredByName(m_sorted, m_names, m_query);
    QList<PlaylistCardRow> rows;
    rows.reserve(m_shown.size());
    for (const QJsonObject &p : std::as_const(m_shown))
        rows.append(PlaylistCardRow::fromMap(p, m_server));
    m_cards->setCards(std::move(rows));
}

QCoro::Task<> ExplorePlaylistsScreenState::loadPlaylists()
{
    QPointer<ExplorePlaylistsScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    if (m_sorted.isEmpty()) {
        m_loading = true;
        m_error.reset();
        Q_EMIT viewChanged();
    }
    QPointer<ApiService> api = m_api;
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        if (!api)
            throw ApiException(QStringLiteral("خطای شبکه"));
        answer = co_await api->getPlaylists();
    } catch (const std::exception &e) {
        failure = ApiException::shownText(e);
    }
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    if (answer) {
        m_sorted = PlaylistRules::sortedForExplore(*answer);
        m_names = PlaylistRules::preparedNames(m_sorted);
        m_error.reset();
        refilter();
        if (ScreenCache *cache = screenContext().cache())
            cache->set(kCacheKey, QVariant::fromValue(*answer));
    } else if (m_sorted.isEmpty()) {
        m_error = failure;
    }
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
}

void ExplorePlaylistsScreenState::reload()
{
    runDetached(loadPlaylists());
}

void ExplorePlaylistsScreenState::open(int index)
{
    if (index < 0 || index >= m_cards->rowCount() || !m_nav)
        return;
    const qint64 id = m_cards->rowAt(index).id;
    if (id > 0)
        m_nav->push(QStringLiteral("/single-playlist"), id);
}

void ExplorePlaylistsScreenState::openFavorites()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/favorite-playlists"));
}

void ExplorePlaylistsScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
