/*
 * Drives the page of one playlist: its loading, its texts for the view, the like button and the
 * navigation. started() and later change events run loadPlaylist(), which passes a cached or
 * fetched object to apply(), the one place that fills m_playlist, the titles model and the like
 * state together. The text getters read straight from m_playlist, so they need no copies of their
 * own. toggleLike() changes the like state ahead of the server, and sendLike() then either reloads
 * the playlist or undoes the change.
 */
#include "single_playlist_screen_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/stores/screen_cache.h"
#include "features/playlists/domain/playlist_rules.h"
#include "foundation/detached.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/change_channels.h"

namespace Rules = PlaylistRules;

SinglePlaylistScreenState::SinglePlaylistScreenState(QObject *parent)
    : SinglePlaylistScreenState(ScreenContext::current(), parent)
{
}

SinglePlaylistScreenState::SinglePlaylistScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(screenContext().server())
    , m_titles(new PlaylistTitlesModel(this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
}

SinglePlaylistScreenState::~SinglePlaylistScreenState() = default;

QAbstractItemModel *SinglePlaylistScreenState::titlesModel() const
{
    return m_titles;
}

void SinglePlaylistScreenState::setPlaylistId(const QVariant &id)
{
    // Setting an id only stores it and loads nothing. loadPlaylist() reads it when it runs, so it
    // has to be set before started() for the first load to find it.
    if (m_playlistId == id)
        return;
    m_playlistId = id;
    Q_EMIT playlistIdChanged();
}

qint64 SinglePlaylistScreenState::targetId() const
{
    return Rules::idOf(m_playlistId);
}

void SinglePlaylistScreenState::started()
{
    if (PlaylistEvents *events = screenContext().playlistEvents())
        connect(events, &PlaylistEvents::changed, this, [this] { runDetached(loadPlaylist()); });
    runDetached(loadPlaylist());
}

QString SinglePlaylistScreenState::cacheKey(qint64 id) const
{
    // Each playlist has its own entry: id 42 is kept under "playlist_42".
    return QStringLiteral("playlist_") + QString::number(id);
}

// ---------------------------------------------------------------------------------------------
// What the page shows

SinglePlaylistScreenState::Status SinglePlaylistScreenState::status() const
{
    if (m_loading)
        return Status::Loading;
    return m_error ? Status::Error : Status::Ready;
}

QString SinglePlaylistScreenState::text(const char *key) const
{
    // Without a playlist this gives an empty text, so the getters built on it can be read before
    // the first load ends.
    return m_playlist ? JsonRead::text(m_playlist->value(QLatin1String(key))) : QString();
}

QString SinglePlaylistScreenState::name() const
{
    return text("name");
}

QString SinglePlaylistScreenState::bio() const
{
    return text("bio");
}

QString SinglePlaylistScreenState::coverUrl() const
{
    return Rules::imageUrl(m_server, text("cover"), ServerConfig::AbsoluteTest::WebScheme);
}

QString SinglePlaylistScreenState::itemsText() const
{
    // Counts the rows of the titles model, not a count field of the playlist, so the number
    // matches what the grid shows.
    return PersianUtils::toFaDigits(QString::number(m_titles->rowCount())) + QStringLiteral(" فیلم");
}

QString SinglePlaylistScreenState::likesText() const
{
    return PersianUtils::toFaDigits(QString::number(m_likes)) + QStringLiteral(" پسند");
}

QString SinglePlaylistScreenState::ownerName() const
{
    return text("owner_name");
}

QString SinglePlaylistScreenState::ownerAvatarUrl() const
{
    return Rules::imageUrl(m_server, text("owner_avatar"), ServerConfig::AbsoluteTest::WebScheme);
}

QString SinglePlaylistScreenState::ownerInitial() const
{
    // The fallback letter keeps the avatar's place from being blank when the playlist names no
    // initial.
    const QString initial = text("owner_initial");
    return initial.isEmpty() ? QStringLiteral("ن") : initial;
}

bool SinglePlaylistScreenState::ownerVerified() const
{
    return m_playlist && Rules::strictFlag(m_playlist->value(QLatin1String("owner_verified")));
}

qint64 SinglePlaylistScreenState::ownerId() const
{
    return m_playlist ? Rules::ownerId(*m_playlist) : 0;
}

bool SinglePlaylistScreenState::isOwner() const
{
    const qint64 owner = ownerId();
    const std::optional<qint64> viewer = screenContext().userId();
    // ownerId() gives 0 when no playlist is loaded; asking for at least 1 keeps that 0 from
    // matching a viewer.
    return owner >= 1 && viewer && *viewer == owner;
}

int SinglePlaylistScreenState::posterColumns(double width)
{
    // Each bound belongs to the wider step: 799 gives 3 columns, 800 gives 5, 1299 gives 6 and
    // 1600 gives 8.
    if (width < 800)
        return 3;
    if (width < 1000)
        return 5;
    if (width < 1300)
        return 6;
    if (width < 1600)
        return 7;
    return 8;
}

// ---------------------------------------------------------------------------------------------
// Loading

void SinglePlaylistScreenState::apply(const QJsonObject &playlist)
{
    // m_error is not touched here, so callers reset it first; otherwise status() would still
    // answer Error when the view reads it on viewChanged(). Both signals are needed because the
    // liked flag and the likes text notify through likeChanged() only.
    m_playlist = playlist;
    m_titles->setTitles(Rules::titlesOf(playlist.value(QLatin1String("movies")), m_server));
    m_liked = Rules::strictFlag(playlist.value(QLatin1String("is_liked")));
    m_likes = Rules::likesCount(playlist);
    m_loading = false;
    Q_EMIT viewChanged();
    Q_EMIT likeChanged();
}

QCoro::Task<> SinglePlaylistScreenState::loadPlaylist()
{
    QPointer<SinglePlaylistScreenState> self(this);
    const qint64 id = targetId();
    // Without a usable id there is nothing to fetch or cache, so the load ends here with the error
    // sentence, still emitting loadFinished() for those who wait on it.
    if (id <= 0) {
        m_loading = false;
        m_error = kInvalidId;
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
        co_return;
    }
    const LoadGeneration::Ticket ticket = m_loads.begin();
    ScreenCache *cache = screenContext().cache();
    // The cache is read only while nothing is shown, so a refresh never puts an older cached copy
    // over the playlist on the page.
    if (!m_playlist && cache) {
        if (const auto cached = cache->get<QJsonObject>(cacheKey(id))) {
            m_error.reset();
            apply(*cached);
        }
    }
    // Still nothing after the cache: the page goes to Loading, and an error left by an earlier try
    // is cleared so that a retry does not show it.
    if (!m_playlist) {
        m_loading = true;
        m_error.reset();
        Q_EMIT viewChanged();
    }
    const PlaylistFetch answer = co_await PlaylistFetch::run(m_api, id);
    // The object may have been destroyed during the wait, so no member is touched before this
    // test.
    if (!self)
        co_return;
    // An older load that answers after a newer one started is dropped.
    if (!m_loads.isCurrent(ticket)) {
        Q_EMIT loadFinished();
        co_return;
    }
    if (answer.playlist) {
        m_error.reset();
        apply(*answer.playlist);
        if (cache)
            cache->set(cacheKey(id), QVariant::fromValue(*answer.playlist));
    } else if (!m_playlist) {
        // The failure becomes visible only when the page has nothing else to show; with a playlist
        // on it, a failed refresh leaves the content as it is.
        m_error = answer.failure;
        m_loading = false;
        Q_EMIT viewChanged();
    } else if (m_loading) {
        m_loading = false;
        Q_EMIT viewChanged();
    }
    Q_EMIT loadFinished();
}

// ---------------------------------------------------------------------------------------------
// Actions

void SinglePlaylistScreenState::reload()
{
    runDetached(loadPlaylist());
}

void SinglePlaylistScreenState::toggleLike()
{
    // Viewer and playlist are read once and handed on to sendLike(), so the request concerns the
    // same pair that was checked here.
    const std::optional<qint64> viewer = screenContext().userId();
    const qint64 id = targetId();
    // One request at a time: a tap while one runs would send a second blind toggle.
    if (!viewer || *viewer <= 0 || id <= 0 || m_likeBusy)
        return;
    // The state before the tap is kept, because sendLike() needs it to undo the change after a
    // refusal.
    const bool wasLiked = m_liked;
    m_liked = !wasLiked;
    m_likes = Rules::stepLikes(m_likes, wasLiked);
    Q_EMIT likeChanged();
    Q_EMIT heartPulse();
    runDetached(sendLike(*viewer, id, wasLiked));
}

QCoro::Task<> SinglePlaylistScreenState::sendLike(qint64 userId, qint64 playlistId, bool wasLiked)
{
    QPointer<SinglePlaylistScreenState> self(this);
    QPointer<ApiService> api = m_api;
    // A QCoro task starts running when it is called, so this flag is set before toggleLike()
    // returns and the next tap is already turned away.
    m_likeBusy = true;
    bool ok = false;
    try {
        // With the service gone, ok stays false and the tap is undone just like a refused one.
        if (api)
            ok = co_await api->togglePlaylistLike(userId, playlistId);
    } catch (...) {
        ok = false;
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike; left set, it would block every later tap.
    m_likeBusy = false;
    if (ok) {
        // The server's flag and count replace the optimistic ones.
        runDetached(loadPlaylist());
    } else {
        // Undone by stepping the other way: with wasLiked false, 7 likes became 8 and go back to
        // 7. The second pulse accompanies the heart's return.
        m_liked = wasLiked;
        m_likes = Rules::stepLikes(m_likes, !wasLiked);
        Q_EMIT likeChanged();
        Q_EMIT heartPulse();
    }
    Q_EMIT likeFinished();
}

void SinglePlaylistScreenState::push(const QString &route, const QVariant &argument)
{
    if (m_nav)
        m_nav->push(route, argument);
}

void SinglePlaylistScreenState::openTitle(int index)
{
    // The index comes from the view, so it is checked before rowAt() is asked for the row.
    if (index < 0 || index >= m_titles->rowCount())
        return;
    const Movie &movie = m_titles->rowAt(index);
    // A movie with id 0 does not open a page.
    if (movie.id == 0)
        return;
    push(QStringLiteral("/movie"), QVariant::fromValue(movie));
}

void SinglePlaylistScreenState::openOwner()
{
    const qint64 owner = ownerId();
    if (owner > 0)
        push(QStringLiteral("/public-profile"), owner);
}

void SinglePlaylistScreenState::edit()
{
    // Ownership is tested again at the moment of the tap, so the route does not depend on the view
    // hiding its button.
    if (isOwner())
        push(QStringLiteral("/edit-playlist"), targetId());
}

void SinglePlaylistScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
