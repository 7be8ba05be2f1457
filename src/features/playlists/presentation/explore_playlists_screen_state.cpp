/*
 * Sorts the loaded playlists once per load and filters them by name whenever the query changes.
 * showPlaylists() takes over a new list, prepares its names and refilters; setQuery() refilters
 * the same prepared data without a new request. Both end in refilter(), which builds the card rows
 * that open() later reads by index.
 */
#include "explore_playlists_screen_state.h"

#include "data/api/api_service.h"
#include "features/playlists/domain/playlist_rules.h"
#include "presentation/navigation/navigation_provider.h"

ExplorePlaylistsScreenState::ExplorePlaylistsScreenState(QObject *parent)
    : ExplorePlaylistsScreenState(ScreenContext::current(), parent)
{
}

ExplorePlaylistsScreenState::ExplorePlaylistsScreenState(ScreenContext context, QObject *parent)
    : PlaylistGridScreenState(std::move(context), parent)
{
}

ExplorePlaylistsScreenState::~ExplorePlaylistsScreenState() = default;

QString ExplorePlaylistsScreenState::emptyText() const
{
    return QStringLiteral("نتیجه‌ای یافت نشد");
}

QString ExplorePlaylistsScreenState::cacheKey() const
{
    return QStringLiteral("explore_playlists");
}

QCoro::Task<QList<QJsonObject>> ExplorePlaylistsScreenState::request(ApiService &api) const
{
    return api.getPlaylists();
}

void ExplorePlaylistsScreenState::showPlaylists()
{
    m_sorted = PlaylistRules::sortedForExplore(playlists());
    // Prepared from the sorted list, not from playlists(), so that both lists passed to the filter
    // follow one order.
    m_names = PlaylistRules::preparedNames(m_sorted);
    refilter();
}

void ExplorePlaylistsScreenState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    // Read before refilter() replaces m_shown, because cardsChangedFrom() needs the state before
    // this query.
    const bool wasEmpty = m_shown.isEmpty();
    refilter();
    cardsChangedFrom(wasEmpty);
}

void ExplorePlaylistsScreenState::refilter()
{
    m_shown = PlaylistRules::filteredByName(m_sorted, m_names, m_query);
    QList<PlaylistCardRow> rows;
    rows.reserve(m_shown.size());
    for (const QJsonObject &p : std::as_const(m_shown))
        rows.append(PlaylistCardRow::fromMap(p, m_server));
    setCards(std::move(rows));
}

void ExplorePlaylistsScreenState::open(int index)
{
    if (index < 0 || index >= cards()->rowCount() || !m_nav)
        return;
    // The index counts the filtered cards, so the id comes from the card and not from m_sorted:
    // under a query, row 0 can be the fifth sorted playlist.
    const qint64 id = cards()->rowAt(index).id;
    if (id > 0)
        m_nav->push(QStringLiteral("/single-playlist"), id);
}

void ExplorePlaylistsScreenState::openFavorites()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/favorite-playlists"));
}
