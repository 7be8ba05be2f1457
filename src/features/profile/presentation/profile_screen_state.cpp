/*
 * Drives the signed-in user's own profile page: header counts, continue-watching tiles, playlists
 * and the actions behind the buttons. started() shows cached counts, begins the first load and
 * queues listen(), which connects navigation, hidden-title and change events to reloads or local
 * merges. Each kind of fetch takes a ticket from its own generation counter, and after its await
 * it checks that the screen still exists and the ticket is still current before it touches any
 * member. The raw rows and playlists are kept in members, while the models hold the display
 * version rebuilt by setCwItems() and setPlaylists().
 */
#include "profile_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/session/tab_life_cycle.h"
#include "data/session/user_session.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/cw_items.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "data/stores/profile_stats_cache.h"
#include "features/profile/presentation/friend_search.h"
#include "features/profile/presentation/user_list_model.h"
#include "foundation/clock.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"
#include "features/profile/domain/own_profile_cw.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSet>

Q_LOGGING_CATEGORY(lcProfile, "nivra.profile")

namespace {

constexpr int kProfileTab = 3;

// Also serves as a marker, not just as text: the session listener in attach() compares m_error
// with it to decide whether a new sign-in should start a load. An error with any other wording
// does not trigger that load.
const QString kNotSignedIn = QStringLiteral("وارد نشده‌اید");

// The activity tiles' routes, in their order on screen; the request tile (3) opens a sheet and
// the public profile (5) takes the user's own id.
const char *const kActivityRoutes[] = {"/favorite-actors", "/favorites", "/create-playlist", nullptr,
                                       "/manage-reels", "/public-profile", "/user-comments", "/saved-reels"};

} // namespace

// ---------------------------------------------------------------------------------------------
// Models

QVariant ProfileCwModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const OwnProfileView::CwTile &tile = rowAt(index.row());
    switch (role) {
    case CaptionRole:
        return tile.caption;
    case ImageUrlRole:
        return tile.imageUrl;
    case RemainingTextRole:
        // Zero or negative minutes give an empty string, so a tile with nothing left to watch gets
        // no remaining-time label.
        return tile.remainingMinutes > 0 ? PersianUtils::formatRemaining(tile.remainingMinutes) : QString();
    case EpisodeLabelRole:
        return tile.episodeLabel;
    case DownloadedRole:
        return tile.downloaded;
    case ProgressRole:
        return tile.progress;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileCwModel::roleNames() const
{
    return {{CaptionRole, "caption"},           {ImageUrlRole, "imageUrl"},     {RemainingTextRole, "remainingText"},
            {EpisodeLabelRole, "episodeLabel"}, {DownloadedRole, "downloaded"}, {ProgressRole, "progress"}};
}

QVariant ProfilePlaylistsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const OwnProfileView::PlaylistCell &cell = rowAt(index.row());
    switch (role) {
    case NameRole:
        return cell.name;
    case CoverUrlRole:
        return cell.coverUrl;
    case TitlesRole:
        return cell.titles;
    case LikesRole:
        return cell.likes;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfilePlaylistsModel::roleNames() const
{
    // QML delegates bind to these strings by name, so renaming one means changing the delegates as
    // well.
    return {{NameRole, "playlistName"}, {CoverUrlRole, "coverUrl"}, {TitlesRole, "titles"}, {LikesRole, "likes"}};
}

// ---------------------------------------------------------------------------------------------
// Life

ProfileScreenState::ProfileScreenState(QObject *parent)
    : ScreenState(parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_cwModel(new ProfileCwModel(this))
    , m_playlistsModel(new ProfilePlaylistsModel(this))
    , m_similarUsers(new UserListModel(this))
{
    attach();
}

// A clock passed in here wins over the services' clock, since attach() only fills m_clock while it
// is still null. The server settings come from the environment until attach() finds services that
// bring their own.
ProfileScreenState::ProfileScreenState(ScreenContext context, Clock *clock, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_clock(clock)
    , m_server(ServerConfig::fromEnvironment())
    , m_cwModel(new ProfileCwModel(this))
    , m_playlistsModel(new ProfilePlaylistsModel(this))
    , m_similarUsers(new UserListModel(this))
{
    attach();
}

ProfileScreenState::~ProfileScreenState()
{
    // Delayed work already scheduled finds the screen gone and does nothing.
    if (m_lifeCycle)
        m_lifeCycle->setActive(false);
}

// Shared end of both constructors. The services are resolved first because the resize timer below
// is created from clock(), which has to see the services' clock by then. Signals of the session
// are connected here, unlike those in listen(), so a sign-out is noticed even before the screen
// has started.
void ProfileScreenState::attach()
{
    const ScreenContext &ctx = screenContext();
    m_auth = ctx.session();
    m_nav = ctx.navigation();
    m_catalogue = ctx.catalogue();
    if (AppServices *services = ctx.services) {
        m_api = services->api();
        m_stores = services->stores();
        m_server = services->server();
        if (!m_clock)
            m_clock = services->clock();
    }
    if (m_auth) {
        connect(m_auth, &UserSession::changed, this, [this] {
            Q_EMIT headerChanged();
            // The user's data changed (an edited profile, the unread count): once the page has
            // loaded, it loads again; before that the first load is still on its way.
            if (m_loaded)
                QCoro::connect(loadData(true, false), this, [] {});
            // A screen that found nobody signed in loads once somebody is.
            else if (isStarted() && m_error == kNotSignedIn && userId())
                QCoro::connect(loadData(), this, [] {});
        });
        connect(m_auth, &UserSession::signedOut, this, &ProfileScreenState::onSignedOut);
    }
    m_resizeReload = clock()->createTimer(this);
    m_resizeReload->setSingleShot(true);
    connect(m_resizeReload, &ClockTimer::timeout, this, [this] {
        if (m_loaded)
            QCoro::connect(loadData(true, false), this, [] {});
    });
}

void ProfileScreenState::started()
{
    seedStatsFromCache();
    QCoro::connect(loadCwHidden(), this, [] {});
    QCoro::connect(loadData(), this, [] {});
    // The listeners start once the screen is up, with the navigation as it is then.
    QPointer<ProfileScreenState> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->listen(); }, Qt::QueuedConnection);
}

// Runs once per screen; the flag keeps a second call from connecting every signal twice. The
// handlers differ in cost: a merge request reads local stores only, a reload request loads
// silently from the server, and the playlist and reel events fetch just their own part.
void ProfileScreenState::listen()
{
    if (m_listening)
        return;
    m_listening = true;
    m_lifeCycle = new TabLifeCycle(clock(), kProfileTab, false, this);
    connect(m_lifeCycle, &TabLifeCycle::mergeRequested, this, &ProfileScreenState::mergeOfflineNow);
    connect(m_lifeCycle, &TabLifeCycle::hiddenReloadRequested, this, [this] {
        if (const auto user = userId(); user && m_stores)
            m_stores->cwHidden()->reload(*user);
    });
    connect(m_lifeCycle, &TabLifeCycle::reloadRequested, this, [this] { QCoro::connect(loadData(true, true), this, [] {}); });

    const auto top = m_nav ? m_nav->pushedRoute() : std::nullopt;
    CwEvents *cwEvents = screenContext().cwEvents();
    // The life cycle receives the present tab, pushed route, stack depth and event counter before
    // any change signal is connected, so later changes are measured against a known start. Without
    // navigation it starts as if the profile tab were current with an empty stack, and without
    // event counting at 0.
    m_lifeCycle->start(m_nav ? m_nav->currentIndex() : kProfileTab, top, m_nav ? int(m_nav->routeStack().size()) : 0,
                       cwEvents ? cwEvents->counter() : 0);
    if (m_nav)
        connect(m_nav, &NavigationProvider::changed, this, &ProfileScreenState::onNavigationChanged);
    if (m_stores)
        connect(m_stores->cwHidden(), &CwHiddenStore::changed, this, &ProfileScreenState::onCwHiddenChanged);
    if (PlaylistEvents *events = screenContext().playlistEvents())
        connect(events, &PlaylistEvents::changed, this, [this] { QCoro::connect(refetchPlaylists(), this, [] {}); });
    if (ReelsEvents *events = screenContext().reelsEvents())
        connect(events, &ReelsEvents::changed, this, [this] { QCoro::connect(refetchReels(), this, [] {}); });
    if (cwEvents)
        connect(cwEvents, &CwEvents::changed, m_lifeCycle, &TabLifeCycle::offlineCounterChanged);
}

Clock *ProfileScreenState::clock() const
{
    // m_clock is a guarded pointer, so this falls back to the system clock both when none was
    // given and when the given one has been destroyed.
    return m_clock ? m_clock.data() : Clock::system();
}

std::optional<qint64> ProfileScreenState::userId() const
{
    // A lookup supplied by the context replaces the session entirely: if it reports nobody, the
    // session is not asked as a second choice.
    return screenContext().currentUserId ? screenContext().currentUserId() : (m_auth ? m_auth->userId() : std::nullopt);
}

QString ProfileScreenState::absoluteUrl(const QString &path) const
{
    return m_server.absoluteMediaUrl(path);
}

// ---------------------------------------------------------------------------------------------
// Loading

void ProfileScreenState::seedStatsFromCache()
{
    const auto user = userId();
    if (!user || !m_stores)
        return;
    // Only counts that are still unset are taken from the cache, so a value already fetched is not
    // replaced by an older one. A known count of 0 also counts as set, because the test is on the
    // optional and not on the number.
    const ProfileStatsCache::Counts cached = m_stores->profileStats()->counts(*user);
    if (!m_counts.followers)
        m_counts.followers = cached.followers;
    if (!m_counts.following)
        m_counts.following = cached.following;
    if (!m_counts.reels)
        m_counts.reels = cached.reels;
    if (!m_counts.playlists)
        m_counts.playlists = cached.playlists;
    Q_EMIT headerChanged();
}

QCoro::Task<> ProfileScreenState::loadCwHidden()
{
    const auto user = userId();
    if (!user || !m_stores)
        co_return;
    // init() comes before snapshot() so that the store has been set up for this user. There is no
    // await in this coroutine, so it runs to its end inside started(), and m_cwHidden is filled
    // before loadData() is called there.
    m_stores->cwHidden()->init(*user);
    m_cwHidden = m_stores->cwHidden()->snapshot(*user);
}

// Fetches profile, continue-watching rows and playlists as one load. Without force it does nothing
// once a load has succeeded. With silent the loading state and the clearing of an old error are
// skipped, so the present content stays visible during the request; a failure at the end is still
// shown.
QCoro::Task<> ProfileScreenState::loadData(bool force, bool silent)
{
    if (m_loaded && !force)
        co_return;
    QPointer<ProfileScreenState> self(this);
    // Taking the ticket makes older loads outdated at once. If load A is running when load B
    // begins, A's answer is dropped whether it arrives before or after B's, and B alone resets the
    // loading flag.
    const LoadGeneration::Ticket ticket = m_loads.begin();
    if (!silent) {
        m_loading = true;
        m_error.reset();
        Q_EMIT viewChanged();
    }
    const auto user = userId();
    if (!user || !m_api) {
        m_loading = false;
        m_error = kNotSignedIn;
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
        co_return;
    }

    QPointer<ApiService> api = m_api;
    std::optional<QString> failure;
    ApiService::Map profile;
    ApiService::MapList cw;
    ApiService::MapList playlists;
    try {
        // The three start together; each is awaited in turn, so the slowest sets the time.
        auto profileTask = api->getProfile(*user);
        auto cwTask = api->getContinueWatching();
        auto playlistsTask = api->getUserPlaylists(*user);
        // Each task has its own try block, so one failure does not skip the awaiting of the
        // others. The first exception of profile or playlists is kept and rethrown after all three
        // have ended; if both fail, the profile's error is the one shown.
        std::exception_ptr first;
        try {
            profile = co_await std::move(profileTask);
        } catch (...) {
            first = std::current_exception();
        }
        try {
            cw = co_await std::move(cwTask);
        } catch (...) {
            // The continue-watching list never fails the load.
        }
        try {
            playlists = co_await std::move(playlistsTask);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        if (first)
            std::rethrow_exception(first);
    } catch (const std::exception &e) {
        failure = ApiException::shownText(e);
    }
    if (!self)
        co_return;
    if (!m_loads.isCurrent(ticket)) {
        // A newer load has started; it decides what the screen shows.
        co_return;
    }
    if (failure) {
        qCInfo(lcProfile).noquote() << "profile load failed:" << *failure;
        // The rows of the last good load are kept and merged with the local records, not cleared.
        // cwStatus() still reports Error from here on, because an error ranks above existing rows.
        mergeOfflineNow();
        m_error = failure;
        m_loading = false;
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
        co_return;
    }

    // Both stores must be set up for this user before buildCwRows() runs, as it hands them to the
    // row builder for local watch data.
    if (m_stores) {
        m_stores->watchTracker()->init(*user);
        m_stores->positions()->init(*user);
    }
    m_profile = profile;
    setCwItems(buildCwRows(cw, *user));
    setPlaylists(playlists);
    // The count covers the whole answer, while the grid shows only what shownPlaylists() selects
    // from it, so the two numbers need not agree.
    m_counts.playlists = playlists.size();
    m_error.reset();
    m_loading = false;
    m_loaded = true;
    if (m_stores)
        m_stores->profileStats()->update(*user, {.playlists = playlists.size()});
    Q_EMIT headerChanged();
    Q_EMIT viewChanged();
    Q_EMIT loadFinished();
    // The follower, following and reel counts come after the page is already shown, so slow count
    // requests do not hold it back. loadFinished is emitted a second time when they have been
    // applied.
    QCoro::connect(loadLiveStats(*user), this, [] {});
}

// Takes its counts from the sizes of the full lists. All three requests are started before the
// first await, and each has its own try block, so one failure costs only its own count. If 12
// followers are on screen and that request fails while 5 reels arrive, the header keeps 12 and
// takes over the 5.
QCoro::Task<> ProfileScreenState::loadLiveStats(qint64 user)
{
    QPointer<ProfileScreenState> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    const LoadGeneration::Ticket ticket = m_statFetches.begin();
    auto followersTask = api->getFollowers(user);
    auto followingTask = api->getFollowing(user);
    auto reelsTask = api->getUserReels(user);
    // A count that could not be fetched stays as shown and is not cached: 0 would be a guess.
    std::optional<qint64> followers, following, reels;
    try {
        followers = (co_await std::move(followersTask)).size();
    } catch (const std::exception &e) {
        qCInfo(lcProfile).noquote() << "followers count failed:" << ApiException::shownText(e);
    }
    try {
        following = (co_await std::move(followingTask)).size();
    } catch (const std::exception &e) {
        qCInfo(lcProfile).noquote() << "following count failed:" << ApiException::shownText(e);
    }
    try {
        reels = (co_await std::move(reelsTask)).size();
    } catch (const std::exception &e) {
        qCInfo(lcProfile).noquote() << "reels count failed:" << ApiException::shownText(e);
    }
    // The order matters: self is tested first because the other two conditions read members.
    // Comparing the user as well keeps one account's counts from being shown, or stored in the
    // cache, after another account has signed in.
    if (!self || !m_statFetches.isCurrent(ticket) || userId() != user)
        co_return;
    if (followers)
        m_counts.followers = followers;
    if (following)
        m_counts.following = following;
    if (reels)
        m_counts.reels = reels;
    if (m_stores)
        m_stores->profileStats()->update(user, {.followers = followers, .following = following, .reels = reels});
    Q_EMIT headerChanged();
    Q_EMIT loadFinished();
}

// Refreshes the playlists alone after a playlist event, without the loading state and without
// taking a ticket of the full load. A failure is only logged and the present playlists stay.
QCoro::Task<> ProfileScreenState::refetchPlaylists()
{
    const auto user = userId();
    if (!user || !m_api)
        co_return;
    QPointer<ProfileScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_playlistFetches.begin();
    try {
        ApiService::MapList playlists = co_await m_api->getUserPlaylists(*user);
        if (!self || !m_playlistFetches.isCurrent(ticket) || userId() != user)
            co_return;
        setPlaylists(playlists);
        m_counts.playlists = playlists.size();
        if (m_stores)
            m_stores->profileStats()->update(*user, {.playlists = playlists.size()});
        Q_EMIT headerChanged();
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
    } catch (const std::exception &e) {
        qCInfo(lcProfile).noquote() << "playlists refetch failed:" << ApiException::shownText(e);
    }
}

// Only the number of reels is needed here, so the fetched list is dropped after its size has been
// read. The models are untouched, which is why headerChanged is emitted without viewChanged.
QCoro::Task<> ProfileScreenState::refetchReels()
{
    const auto user = userId();
    if (!user || !m_api)
        co_return;
    QPointer<ProfileScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_reelFetches.begin();
    try {
        const ApiService::MapList reels = co_await m_api->getUserReels(*user);
        if (!self || !m_reelFetches.isCurrent(ticket) || userId() != user)
            co_return;
        m_counts.reels = reels.size();
        if (m_stores)
            m_stores->profileStats()->update(*user, {.reels = reels.size()});
        Q_EMIT headerChanged();
        Q_EMIT loadFinished();
    } catch (const std::exception &e) {
        qCInfo(lcProfile).noquote() << "reels refetch failed:" << ApiException::shownText(e);
    }
}

// The one way new rows reach the screen: it drops hidden ones, stores the rest in m_cwItems and
// builds one tile per stored row in the same order. openCwItem() and removeCwItem() rely on that
// match, since they use a tile's index directly on m_cwItems. The list is taken by value, so
// callers may pass m_cwItems itself although rows are moved out of the argument.
void ProfileScreenState::setCwItems(QList<QJsonObject> items)
{
    const QSet<QString> hidden(m_cwHidden.cbegin(), m_cwHidden.cend());
    QList<QJsonObject> shown;
    shown.reserve(items.size());
    for (QJsonObject &item : items) {
        if (!hidden.contains(CwHiddenStore::buildId(item)))
            shown.append(std::move(item));
    }
    m_cwItems = std::move(shown);
    QList<OwnProfileView::CwTile> tiles;
    tiles.reserve(m_cwItems.size());
    const auto mapper = [this](const QString &path) { return absoluteUrl(path); };
    for (const QJsonObject &item : std::as_const(m_cwItems))
        tiles.append(OwnProfileView::cwTile(item, mapper));
    m_cwModel->setTiles(std::move(tiles));
}

// m_playlists keeps the full answer while the model gets only the selected cells. A cell's index
// therefore belongs to the model and must not be used on m_playlists; openPlaylist() looks up its
// id in the model for this reason.
void ProfileScreenState::setPlaylists(QList<QJsonObject> playlists)
{
    m_playlists = std::move(playlists);
    QList<OwnProfileView::PlaylistCell> cells;
    const auto mapper = [this](const QString &path) { return absoluteUrl(path); };
    for (const QJsonObject &playlist : OwnProfileView::shownPlaylists(m_playlists))
        cells.append(OwnProfileView::playlistCell(playlist, mapper));
    m_playlistsModel->setCells(std::move(cells));
}

// Combines the server's rows with local watch data, offline records and the catalogue's title
// lists. Without stores there are no local positions or offline records to add, so the server rows
// go in with empty companions. The catalogue is passed as pointers to its own lists, which avoids
// copying them but ties them to this call.
QList<QJsonObject> ProfileScreenState::buildCwRows(const QList<QJsonObject> &server, qint64 user) const
{
    if (!m_stores)
        return OwnProfileCw::buildRows(server, {}, {user, nullptr, nullptr}, {}, m_cwHidden);
    OfflineWatchStore *offline = m_stores->offlineWatch();
    offline->init(user);
    const cw_items::Local local{user, m_stores->positions(), m_stores->watchTracker()};
    OwnProfileCw::Catalogue lists;
    if (m_catalogue)
        lists = {&m_catalogue->allMovies(), &m_catalogue->series(), &m_catalogue->bestRecentSeries(), &m_catalogue->updatedSeries()};
    return OwnProfileCw::buildRows(server, lists, local, offline->all(user), m_cwHidden);
}

// Brings the rows up to date with offline playback without a request. It starts from the rows
// already shown, not from the last server answer, so with no offline records it comes down to
// filtering them once more.
void ProfileScreenState::mergeOfflineNow()
{
    // Only local stores are read here: the merge follows every playback event of a download.
    const auto user = userId();
    QList<OfflineWatchRecord> records;
    if (user && m_stores) {
        m_stores->offlineWatch()->init(*user);
        records = m_stores->offlineWatch()->all(*user);
    }
    if (records.isEmpty()) {
        // Still drop what has been hidden since the rows came.
        setCwItems(m_cwItems);
    } else {
        const cw_items::Local local{user, m_stores->positions(), m_stores->watchTracker()};
        setCwItems(OwnProfileCw::remergeOffline(m_cwItems, records, local, m_cwHidden));
    }
    Q_EMIT viewChanged();
}

// ---------------------------------------------------------------------------------------------
// Listeners

void ProfileScreenState::onNavigationChanged()
{
    if (!m_nav || !m_lifeCycle)
        return;
    // Passes the same three values that listen() used for the start, so the life cycle can compare
    // like with like.
    m_lifeCycle->navigationChanged(m_nav->currentIndex(), m_nav->pushedRoute(), int(m_nav->routeStack().size()));
}

void ProfileScreenState::onCwHiddenChanged()
{
    const auto user = userId();
    if (!user || !m_stores)
        return;
    // The snapshot has to be renewed before setCwItems(), which filters by it. Only rows still in
    // m_cwItems are filtered, so a title that is no longer hidden does not come back through this
    // call.
    m_cwHidden = m_stores->cwHidden()->snapshot(*user);
    setCwItems(m_cwItems);
    Q_EMIT viewChanged();
}

// Invalidating the tickets comes first in effect: an answer still in flight for the old account
// then fails its isCurrent() check and cannot refill what is cleared below. An open removal
// question is withdrawn too, so it cannot be answered for the next account.
void ProfileScreenState::onSignedOut()
{
    // Nothing of the user who left may show for the next one.
    m_loads.invalidate();
    m_statFetches.invalidate();
    m_playlistFetches.invalidate();
    m_reelFetches.invalidate();
    m_profile.reset();
    m_cwItems.clear();
    m_cwHidden.clear();
    m_cwModel->setTiles({});
    if (m_pendingRemoval) {
        m_pendingRemoval.reset();
        Q_EMIT removeDialogChanged();
    }
    setPlaylists({});
    m_counts = {};
    m_loaded = false;
    m_loading = false;
    // This exact text, together with m_loaded being false, lets the session listener start a fresh
    // load when somebody signs in.
    m_error = kNotSignedIn;
    Q_EMIT headerChanged();
    Q_EMIT viewChanged();
}

void ProfileScreenState::windowResized(int width, int height)
{
    const QSize size(width, height);
    if (m_windowSize == size)
        return;
    // The first size reported is only remembered, since it is the window's initial size and not a
    // change. Repeated reports of the same size have already returned above, and a resize before
    // the first successful load starts no timer.
    const bool first = !m_windowSize;
    m_windowSize = size;
    if (!first && m_loaded)
        m_resizeReload->start(kResizeReloadMs);
}

// ---------------------------------------------------------------------------------------------
// Reading

OwnProfileView::Header ProfileScreenState::header() const
{
    OwnProfileView::SessionUser user;
    if (m_auth) {
        user.displayName = m_auth->displayName();
        user.username = m_auth->username();
        user.verified = m_auth->isVerified();
    }
    return OwnProfileView::header(m_profile, user, m_counts);
}

QString ProfileScreenState::avatarUrl() const
{
    return m_auth ? m_auth->avatar().value_or(QString()) : QString();
}

QString ProfileScreenState::avatarLetter() const
{
    return m_auth ? m_auth->initial() : UserSession::initialOf(std::nullopt, std::nullopt);
}

// The order of the tests is the rule: loading hides an error, and an error hides rows that are
// still stored. With 4 rows kept from an earlier load and a failed reload, the result is Error and
// not Ready.
ProfileScreenState::CwStatus ProfileScreenState::cwStatus() const
{
    if (m_loading)
        return CwStatus::Loading;
    if (m_error)
        return CwStatus::Error;
    return m_cwItems.isEmpty() ? CwStatus::Empty : CwStatus::Ready;
}

QString ProfileScreenState::cwStatusText() const
{
    switch (cwStatus()) {
    case CwStatus::Loading:
    case CwStatus::Ready:
        return {};
    case CwStatus::Empty:
        return QStringLiteral("هنوز فیلمی تماشا نکرده‌اید");
    case CwStatus::Error:
        return error();
    }
    return {};
}

void ProfileScreenState::setTab(int tab)
{
    if (tab < 0 || tab > 2 || tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

// ---------------------------------------------------------------------------------------------
// Actions

void ProfileScreenState::push(const QString &route, const QVariant &argument)
{
    if (m_nav)
        m_nav->push(route, argument);
}

// One refresh at a time; further calls are ignored until the running one ends. loadData() also
// finishes when a newer load has overtaken it, so the flag is reset in that case as well and the
// refresh control does not hang.
void ProfileScreenState::refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    QPointer<ProfileScreenState> self(this);
    QCoro::connect(loadData(true, false), this, [self] {
        if (!self)
            return;
        self->m_refreshing = false;
        Q_EMIT self->refreshingChanged();
    });
}

void ProfileScreenState::openFollowers()
{
    if (const auto user = userId())
        Q_EMIT followListRequested(*user, true);
}

void ProfileScreenState::openFollowing()
{
    if (const auto user = userId())
        Q_EMIT followListRequested(*user, false);
}

QAbstractItemModel *ProfileScreenState::similarUsersModel() const
{
    return m_similarUsers;
}

// Created at the first search or row choice and then kept, so it works with the services known at
// that moment. As a child of this screen it is deleted along with it, which makes capturing this
// in the URL mapper sound.
FriendSearch *ProfileScreenState::friendSearch()
{
    if (!m_friendSearch) {
        m_friendSearch = new FriendSearch({m_api, m_nav, screenContext().toast, [this](const QString &path) { return absoluteUrl(path); }}, this);
        connect(m_friendSearch, &FriendSearch::cleared, this, &ProfileScreenState::friendSearchCleared);
        connect(m_friendSearch, &FriendSearch::similarUsersFound, this, [this](const QList<UserListRows::Row> &rows) {
            // The model is filled before the signal goes out, so whoever opens the list in
            // response already finds the rows.
            m_similarUsers->setUsers(rows);
            Q_EMIT similarUsersFound();
        });
    }
    return m_friendSearch;
}

void ProfileScreenState::searchFriend(const QString &text)
{
    friendSearch()->search(text);
}

void ProfileScreenState::openSimilarUser(const QVariant &userId)
{
    friendSearch()->openUser(userId);
}

void ProfileScreenState::openReels()
{
    push(QStringLiteral("/manage-reels"));
}

void ProfileScreenState::openPlaylistManager()
{
    push(QStringLiteral("/create-playlist"));
}

void ProfileScreenState::copyUsername()
{
    // The name is copied without the "@" the box shows: it is what another user types to find
    // this one. Without a name there is nothing to copy.
    const QString username = header().username;
    if (username.isEmpty())
        return;
    // A copy function from the context takes precedence, and the system clipboard is used only
    // without one.
    if (screenContext().copyText)
        screenContext().copyText(username);
    else if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(username);
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("کپی شد"));
}

void ProfileScreenState::openSettings()
{
    push(QStringLiteral("/settings"));
}

void ProfileScreenState::openDownloads()
{
    push(QStringLiteral("/downloads"));
}

void ProfileScreenState::openActivity(int index)
{
    // Stops indexes outside the table as well as the slot without a route. Index 4 leads to
    // "/manage-reels", index 3 is the null slot and does nothing, and index 8 is past the last
    // entry.
    if (index < 0 || index >= int(std::size(kActivityRoutes)) || !kActivityRoutes[index])
        return;
    const QString route = QString::fromLatin1(kActivityRoutes[index]);
    if (route == QLatin1String("/public-profile")) {
        if (const auto user = userId())
            push(route, *user);
        return;
    }
    push(route);
}

void ProfileScreenState::openPlaylist(int index)
{
    if (index < 0 || index >= m_playlistsModel->rowCount())
        return;
    // A playlist without an id that reads has no page to open.
    const qint64 id = JsonRead::integer(m_playlistsModel->rowAt(index).id);
    if (id <= 0)
        return;
    push(QStringLiteral("/single-playlist"), id);
}

void ProfileScreenState::createPlaylist()
{
    // Same route as in openPlaylistManager(); the argument true is what sets the two calls apart.
    push(QStringLiteral("/create-playlist"), true);
}

void ProfileScreenState::explorePlaylists()
{
    push(QStringLiteral("/explore-playlists"));
}

void ProfileScreenState::openCwItem(int index)
{
    if (index < 0 || index >= m_cwItems.size())
        return;
    QCoro::connect(openCwRow(m_cwItems.at(index)), this, [] {});
}

// Chooses between player and title page for one row. A downloaded row plays from its file without
// asking the server; any other row needs details first, and falls back to the title page when they
// cannot be had. The row is taken by value because m_cwItems may be replaced while the details are
// awaited.
QCoro::Task<> ProfileScreenState::openCwRow(QJsonObject row)
{
    QPointer<ProfileScreenState> self(this);
    const bool series = cw_items::isSeries(row);
    const auto episodeId = cw_items::episodeIdOf(row);
    const QJsonValue fromDownloads = row.value(QStringLiteral("from_downloads"));
    // Only a real JSON true counts as downloaded. A 1 or the string "true" fails isBool() and
    // takes the server path.
    if (fromDownloads.isBool() && fromDownloads.toBool()) {
        if (JsonRead::text(row.value(QStringLiteral("offline_path"))).isEmpty()) {
            if (AppToast *toast = screenContext().toast)
                toast->info(QStringLiteral("فایل دانلودشده در دسترس نیست"));
            co_return;
        }
        push(QStringLiteral("/player"), cw_items::offlinePlayerArguments(row, episodeId));
        co_return;
    }
    const qint64 id = cw_items::integer(row, QStringLiteral("id"));
    std::optional<Movie> details;
    try {
        // With no client the details simply stay empty, which leads to the same fallback as a
        // failed request.
        if (QPointer<ApiService> api = m_api)
            details = co_await api->getMovieDetails(id);
    } catch (const std::exception &e) {
        qCInfo(lcProfile) << "details for continue watching failed:" << e.what();
    }
    if (!self)
        co_return;
    if (!details) {
        // The title page still opens, from what the row itself knows.
        push(QStringLiteral("/movie"), QVariant::fromValue(cw_items::movieFromItem(row, m_server)));
        co_return;
    }
    // A series row that names no episode gives the player nothing definite to play, so its title
    // page opens instead. A film, or a series row with an episode, goes on to the player.
    if (series && !episodeId) {
        push(QStringLiteral("/movie"), QVariant::fromValue(*details));
        co_return;
    }
    const QVariantMap args = cw_items::playerArguments(row, *details, false);
    qCInfo(lcProfile).noquote() << "profile openContinueWatching: id=" << id << ", ep=" << (episodeId ? QString::number(*episodeId) : QStringLiteral("null"))
                                << ", pos=" << cw_items::integer(row, QStringLiteral("position"))
                                << ", quality=" << JsonRead::text(row.value(QStringLiteral("quality")));
    push(QStringLiteral("/player"), args);
}

QString ProfileScreenState::removeDialogText() const
{
    return m_pendingRemoval ? OwnProfileCw::removeQuestion(*m_pendingRemoval) : QString();
}

void ProfileScreenState::removeCwItem(int index)
{
    if (!userId() || index < 0 || index >= m_cwItems.size())
        return;
    // The row itself is kept, not its index: a reload or merge may reorder the list while the
    // question is open, and the index could then point at another title.
    m_pendingRemoval = m_cwItems.at(index);
    Q_EMIT removeDialogChanged();
}

void ProfileScreenState::answerRemoveDialog(bool remove)
{
    if (!m_pendingRemoval)
        return;
    const QJsonObject row = *m_pendingRemoval;
    // Cleared before anything else happens, so a second answer to the same dialog finds nothing
    // pending and returns at the top. Declining ends here as well, with the dialog closed and the
    // list unchanged.
    m_pendingRemoval.reset();
    Q_EMIT removeDialogChanged();
    const auto user = userId();
    if (!remove || !user || !m_stores)
        return;
    // Nothing goes to the server: the hidden id lives on this installation.
    const QString id = CwHiddenStore::buildId(row);
    m_stores->cwHidden()->hide(*user, id);
    const QJsonValue fromDownloads = row.value(QStringLiteral("from_downloads"));
    if (fromDownloads.isBool() && fromDownloads.toBool()) {
        OfflineWatchStore *offline = m_stores->offlineWatch();
        offline->init(*user);
        // A downloaded row also loses its offline record, which mergeOfflineNow() would otherwise
        // keep feeding into the merge. The last argument goes with the kind of id: true with an
        // episode id, false with a title id.
        if (const auto episode = cw_items::integerOf(row.value(QStringLiteral("episode_id"))))
            offline->remove(*user, *episode, true);
        else {
            const QJsonValue titleId = row.value(QStringLiteral("id"));
            offline->remove(*user, titleId.isDouble() ? cw_items::integerOf(titleId).value_or(0) : 0, false);
        }
    }
    m_cwHidden = m_stores->cwHidden()->snapshot(*user);
    QList<QJsonObject> rows = m_cwItems;
    // Matching by built id instead of position removes every row that shares the id, and still
    // works if the list has changed since the question was asked.
    rows.removeIf([&](const QJsonObject &r) { return CwHiddenStore::buildId(r) == id; });
    setCwItems(std::move(rows));
    Q_EMIT viewChanged();
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("از لیست ادامه تماشا حذف شد"));
}
