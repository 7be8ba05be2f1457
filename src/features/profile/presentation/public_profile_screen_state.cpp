/*
 * Drives a user's profile page: the id set before started() goes to loadProfile(), which fills the
 * raw JSON lists and flags, and the getters and tile models derive from those what QML shows. The
 * raw lists and their tile models keep the same order, which lets the open methods take a row
 * index. The coroutines hold a QPointer to the screen and test it before touching members after a
 * wait, since the page can be closed while a request runs. Profile and follower loads also carry a
 * ticket, so an older answer cannot overwrite a newer one. The last chosen tab outlives the screen
 * in a static map, while the profile data is kept in the screen cache under keys per user.
 */
#include "public_profile_screen_state.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/session/user_session.h"
#include "data/stores/screen_cache.h"
#include "features/app_links/domain/deep_link_route.h"
#include "features/profile/domain/public_profile_rules.h"
#include "presentation/navigation/reel_viewer.h"
#include "foundation/detached.h"
#include "foundation/json_read.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/change_channels.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Rules = PublicProfileRules;

namespace {

const QString kInvalidUser = QStringLiteral("شناسه کاربر نامعتبر است");
const QString kFollowAction = QStringLiteral("دنبال‌کردن");
// These three values are the whole follow state that toggleFollow() and the label getters compare
// against. kFollow must stay equal to the initial value of m_followStatus in the header, or a
// fresh screen would match none of them.
const QString kFollowing = QStringLiteral("following");
const QString kRequested = QStringLiteral("requested");
const QString kFollow = QStringLiteral("follow");
// Must equal what tabKey(2) returns, because loadTab() compares the two to decide whether there is
// a list to fetch.
const QString kWatchedKey = QStringLiteral("watched");

// A value that is not an array gives an empty list. An element that is not an object becomes an
// empty object rather than being dropped, so positions match the source array.
QList<QJsonObject> copiedMaps(const QJsonValue &value)
{
    QList<QJsonObject> maps;
    for (const QJsonValue &v : value.toArray())
        maps.append(v.toObject());
    return maps;
}

// Tries the keys in the order given and skips empty texts, so {"thumbnail": "", "cover": "a.jpg"}
// asked for thumbnail then cover gives "a.jpg".
QString firstText(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString text = JsonRead::text(map.value(QLatin1String(key)));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Unlike firstText(), this stops at the first key that is present and not null, even when its
// count is zero: {"count": null, "movies_count": 7} gives 7, but {"count": 0, "movies_count": 7}
// gives 0.
qint64 firstCount(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QJsonValue v = map.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull())
            return Rules::countOf(v);
    }
    return 0;
}

} // namespace

// Shared by every instance in the process, so a newly opened screen can start on the tab chosen in
// an earlier one. The key -1 stands for screens without a valid user id.
QHash<qint64, int> PublicProfileScreenState::s_lastTabByUser;

// ---------------------------------------------------------------------------------------------
// Tiles

QVariant PublicProfileTileModel::data(const QModelIndex &index, int role) const
{
    // A view can still ask for a row that a shorter list has just removed; it gets an empty value
    // instead of reading past the end.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PublicProfileTile &tile = rowAt(index.row());
    switch (role) {
    case ImageUrlRole:
        return tile.imageUrl;
    case TitleRole:
        return tile.title;
    case VideoUrlRole:
        return tile.videoUrl;
    case ProgressRole:
        return tile.progress;
    case TitleCountRole:
        return tile.titleCount;
    case LikeCountRole:
        return tile.likeCount;
    default:
        return {};
    }
}

QHash<int, QByteArray> PublicProfileTileModel::roleNames() const
{
    // QML delegates bind to these names, so a new role needs an entry here, one in the enum and a
    // case in data().
    return {{ImageUrlRole, "imageUrl"}, {TitleRole, "title"},           {VideoUrlRole, "videoUrl"},
            {ProgressRole, "progress"}, {TitleCountRole, "titleCount"}, {LikeCountRole, "likeCount"}};
}

// ---------------------------------------------------------------------------------------------
// Life

PublicProfileScreenState::PublicProfileScreenState(QObject *parent)
    : PublicProfileScreenState(ScreenContext::current(), parent)
{
}

PublicProfileScreenState::PublicProfileScreenState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_playlistsModel(new PublicProfileTileModel(this))
    , m_reelsModel(new PublicProfileTileModel(this))
    , m_watchedModel(new PublicProfileTileModel(this))
{
    // The context was moved into the base class above, so it has to be read back from there; the
    // parameter no longer holds it.
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
    // The environment's configuration is only the fallback. Media paths must resolve against the
    // same server the services use whenever there are services.
    if (ctx.services)
        m_server = ctx.services->server();
}

PublicProfileScreenState::~PublicProfileScreenState() = default;

QAbstractItemModel *PublicProfileScreenState::playlistsModel() const
{
    return m_playlistsModel;
}

QAbstractItemModel *PublicProfileScreenState::reelsModel() const
{
    return m_reelsModel;
}

QAbstractItemModel *PublicProfileScreenState::watchedModel() const
{
    return m_watchedModel;
}

void PublicProfileScreenState::setUserIdValue(double id)
{
    // Converting NaN or an infinity to an integer is undefined in C++, so those become 0, which
    // validUserId() rejects. A fraction is cut off: 12.9 becomes 12.
    setUserId(std::isfinite(id) ? qint64(id) : 0);
}

// Changes the id and nothing else: no load starts here and the data already shown is not cleared.
// The id therefore has to be set before started() runs.
void PublicProfileScreenState::setUserId(qint64 id)
{
    if (m_userId == id)
        return;
    m_userId = id;
    Q_EMIT userIdChanged();
}

void PublicProfileScreenState::started()
{
    // The tab is restored before loadProfile() runs, because both the cached path and afterLoad()
    // use m_tab to decide which tab to load. The range test keeps out an index that has no tab.
    const int remembered = rememberedTab(m_userId > 0 ? m_userId : -1).value_or(0);
    if (remembered >= 0 && remembered <= 2 && remembered != m_tab) {
        m_tab = remembered;
        Q_EMIT tabChanged();
    }
    // The signal sources can be absent from the context, in which case the page simply does not
    // follow them. Passing this as the context object ends the connection with the screen.
    if (ReelsEvents *events = screenContext().reelsEvents())
        connect(events, &ReelsEvents::changed, this, [this] { runDetached(onReelsChanged()); });
    if (UserSession *session = screenContext().session())
        connect(session, &UserSession::changed, this, &PublicProfileScreenState::onSessionChanged);
    runDetached(loadProfile());
}

void PublicProfileScreenState::onSessionChanged()
{
    // Only the own profile follows the session, and only once it shows one; other changes of
    // the session (the unread count) match what is shown and load nothing.
    UserSession *session = screenContext().session();
    // Without a profile there is nothing to compare with, and the load that brings one will carry
    // the current fields anyway.
    if (!session || !m_user || !ownProfile())
        return;
    // A field the session does not know (no value) never counts as a difference. With "a" shown, a
    // session bio of "b" reloads, while an unset one does not.
    const auto differs = [this](const char *field, const std::optional<QString> &now) {
        return now && JsonRead::text(m_user->value(QLatin1String(field))) != *now;
    };
    // The avatar is compared in its raw form, as m_user stores it. avatarUrl() returns an absolute
    // address, which would differ from the session's raw path.
    if (differs("bio", session->bio()) || differs("display_name", session->displayName()) || differs("username", session->username())
        || differs("avatar", session->rawAvatar()))
        runDetached(loadProfile(true));
}

// No value means no tab was ever chosen for this user, which is distinct from a stored 0, the
// playlists tab. The caller picks the default.
std::optional<int> PublicProfileScreenState::rememberedTab(qint64 userId)
{
    const auto it = s_lastTabByUser.constFind(userId);
    if (it == s_lastTabByUser.cend())
        return std::nullopt;
    return *it;
}

void PublicProfileScreenState::forgetRememberedTabs()
{
    s_lastTabByUser.clear();
}

std::optional<qint64> PublicProfileScreenState::validUserId() const
{
    return m_userId > 0 ? std::optional<qint64>(m_userId) : std::nullopt;
}

// An id of zero or below is treated as signed out, so callers need only test whether there is a
// value.
std::optional<qint64> PublicProfileScreenState::viewerId() const
{
    const std::optional<qint64> id = screenContext().userId();
    return id && *id > 0 ? id : std::nullopt;
}

ScreenCache *PublicProfileScreenState::cache() const
{
    return screenContext().cache();
}

// Joins the prefix and the decimal id, so "pp_user_" and 42 give "pp_user_42". Readers and writers
// of one entry must use the same prefix and the same stored type.
QString PublicProfileScreenState::key(const char *prefix, qint64 id) const
{
    return QLatin1String(prefix) + QString::number(id);
}

QString PublicProfileScreenState::imageUrl(const QString &path) const
{
    return m_server.absoluteMediaUrl(path);
}

void PublicProfileScreenState::push(const QString &route, const QVariant &argument)
{
    if (m_nav)
        m_nav->push(route, argument);
}

// ---------------------------------------------------------------------------------------------
// What the screen shows

PublicProfileScreenState::Status PublicProfileScreenState::status() const
{
    // Loading is tested first, so a retry hides the previous error. With neither an error nor a
    // profile the page still counts as loading, so Ready guarantees that m_user is set.
    if (m_loading)
        return Status::Loading;
    if (m_error)
        return Status::Error;
    return m_user ? Status::Ready : Status::Loading;
}

QString PublicProfileScreenState::statusText() const
{
    switch (status()) {
    case Status::Loading:
        return QStringLiteral("در حال بارگذاری پروفایل");
    case Status::Error:
        return error();
    case Status::Ready:
    case Status::Empty:
        return {};
    }
    return {};
}

bool PublicProfileScreenState::ownProfile() const
{
    // A signed-out viewer has no id and so never owns a page, even one whose own id is still 0.
    const auto viewer = viewerId();
    return viewer && m_userId > 0 && *viewer == m_userId;
}

QString PublicProfileScreenState::displayName() const
{
    const QString name = m_user ? JsonRead::text(m_user->value(QStringLiteral("display_name"))) : QString();
    return name.isEmpty() ? QStringLiteral("کاربر") : name;
}

QString PublicProfileScreenState::username() const
{
    return m_user ? JsonRead::text(m_user->value(QStringLiteral("username"))) : QString();
}

QString PublicProfileScreenState::initial() const
{
    const QString letter = m_user ? firstText(*m_user, {"avatar_initial", "initial"}) : QString();
    return letter.isEmpty() ? QStringLiteral("ن") : letter;
}

bool PublicProfileScreenState::verified() const
{
    return m_user && Rules::strictFlag(m_user->value(QStringLiteral("is_verified")));
}

QString PublicProfileScreenState::avatarUrl() const
{
    const QString avatar = m_user ? JsonRead::text(m_user->value(QStringLiteral("avatar"))) : QString();
    // The server's "N/A" is treated like a missing avatar; otherwise it would be resolved as a
    // media path and openAvatar() would open a viewer on it.
    if (avatar.isEmpty() || avatar == QLatin1String("N/A"))
        return {};
    return imageUrl(avatar);
}

QString PublicProfileScreenState::bio() const
{
    return m_user ? JsonRead::text(m_user->value(QStringLiteral("bio"))) : QString();
}

QString PublicProfileScreenState::memberSince() const
{
    return m_user ? PersianUtils::jalaliDateText(JsonRead::text(m_user->value(QStringLiteral("created_at")))) : QString();
}

qint64 PublicProfileScreenState::followersCount() const
{
    // The counts from loadLiveFollowStats() win over the numbers inside the profile answer, and
    // keep winning after later profile reloads.
    if (m_liveFollowers)
        return *m_liveFollowers;
    return m_user ? Rules::countOf(m_user->value(QStringLiteral("followers"))) : 0;
}

qint64 PublicProfileScreenState::followingCount() const
{
    if (m_liveFollowing)
        return *m_liveFollowing;
    return m_user ? Rules::countOf(m_user->value(QStringLiteral("following"))) : 0;
}

QString PublicProfileScreenState::followersText() const
{
    return PersianUtils::toFaDigits(QString::number(followersCount()));
}

QString PublicProfileScreenState::followingText() const
{
    return PersianUtils::toFaDigits(QString::number(followingCount()));
}

QString PublicProfileScreenState::actionLabel() const
{
    // Ownership is tested before the follow status here and in actionIcon(), so the text and the
    // icon of the button always describe the same state.
    if (ownProfile())
        return QStringLiteral("ویرایش");
    if (m_followStatus == kFollowing)
        return QStringLiteral("دنبال می‌کنید");
    if (m_followStatus == kRequested)
        return QStringLiteral("درخواست ارسال شد");
    return QStringLiteral("دنبال کردن");
}

int PublicProfileScreenState::actionIcon() const
{
    if (ownProfile())
        return 59077;
    if (m_followStatus == kFollowing)
        return 58327;
    if (m_followStatus == kRequested)
        return 58479;
    return 62378;
}

bool PublicProfileScreenState::actionHighlighted() const
{
    // The button stands out while it invites an action, that is editing or following, and is
    // subdued once the viewer follows or has asked to.
    return ownProfile() || m_followStatus == kFollow;
}

QString PublicProfileScreenState::unfollowText() const
{
    return PersianUtils::sentence(QStringLiteral("دیگر %1 را نخواهید دید"), {username()});
}

double PublicProfileScreenState::headerCollapse() const
{
    // Cubing makes the header fold slowly at first and faster near the end: an offset of 110 is
    // half of 220, and 0.5 cubed gives 0.125. From 220 onwards the result stays at 1.
    const double t = std::clamp(m_scrollOffset / kCollapseDistance, 0.0, 1.0);
    return t * t * t;
}

// Signals only on a real change. Code that also changes something else the button depends on, as
// loadProfile() does, emits followChanged itself.
void PublicProfileScreenState::setFollowStatus(const QString &status)
{
    if (m_followStatus == status)
        return;
    m_followStatus = status;
    Q_EMIT followChanged();
}

void PublicProfileScreenState::rebuildTiles()
{
    QList<PublicProfileTile> playlists;
    // Each map gives exactly one tile, even when its fields are missing. Skipping one would shift
    // the rows, and openPlaylist(), which receives a row index, would open the wrong entry.
    for (const QJsonObject &p : std::as_const(m_playlists)) {
        PublicProfileTile tile;
        tile.imageUrl = imageUrl(JsonRead::text(p.value(QStringLiteral("cover"))));
        tile.title = JsonRead::text(p.value(QStringLiteral("name")));
        tile.titleCount = firstCount(p, {"count", "movies_count", "items_count"});
        tile.likeCount = firstCount(p, {"likes", "likes_count"});
        playlists.append(tile);
    }
    m_playlistsModel->setTiles(std::move(playlists));

    QList<PublicProfileTile> reels;
    for (const QJsonObject &r : std::as_const(m_reels)) {
        PublicProfileTile tile;
        tile.imageUrl = imageUrl(firstText(r, {"thumbnail", "cover", "thumbnail_url"}));
        tile.videoUrl = imageUrl(JsonRead::text(r.value(QStringLiteral("video_url"))));
        // The key's presence decides, not its value: a views_count of 0 is shown as such and does
        // not fall back to views.
        const QJsonValue views = r.contains(QStringLiteral("views_count")) ? r.value(QStringLiteral("views_count"))
                                                                          : r.value(QStringLiteral("views"));
        // Reel tiles have no title of their own; the role carries the formatted view count
        // instead.
        tile.title = Rules::formatViews(views);
        reels.append(tile);
    }
    m_reelsModel->setTiles(std::move(reels));
    rebuildWatchedTiles();
}

void PublicProfileScreenState::rebuildWatchedTiles()
{
    QList<PublicProfileTile> watched;
    for (const QJsonObject &w : std::as_const(m_watched)) {
        PublicProfileTile tile;
        tile.imageUrl = imageUrl(JsonRead::text(w.value(QStringLiteral("poster_url"))));
        tile.title = JsonRead::text(w.value(QStringLiteral("title")));
        // Without a known progress the tile keeps its default of -1 and draws no bar. Known values
        // are held to the 0..1 range, so 1.3 becomes 1.0.
        if (const auto progress = Rules::tileProgress(w))
            tile.progress = std::clamp(*progress, 0.0, 1.0);
        watched.append(tile);
    }
    m_watchedModel->setTiles(std::move(watched));
}

// ---------------------------------------------------------------------------------------------
// Loading

QCoro::Task<> PublicProfileScreenState::loadProfile(bool quiet)
{
    // Works in two steps: on the screen's first load the cached copy is shown at once, then the
    // server is asked in every case. A failure replaces the page with an error only when there was
    // no profile to keep.
    QPointer<PublicProfileScreenState> self(this);
    const std::optional<qint64> id = validUserId();
    if (!id) {
        m_loading = false;
        m_error = kInvalidUser;
        Q_EMIT viewChanged();
        Q_EMIT loadFinished();
        co_return;
    }
    // Taking a ticket makes all earlier loads stale. Their answers are dropped at the check after
    // the requests.
    const LoadGeneration::Ticket ticket = m_loads.begin();
    ScreenCache *store = cache();
    bool fromCache = false;
    // The cache is read only while the screen has no profile, so a reload never puts older data
    // over what is already shown.
    if (!m_user && store) {
        if (const auto cachedUser = store->get<QJsonObject>(key("pp_user_", *id))) {
            fromCache = true;
            m_user = *cachedUser;
            // The entries are separate, so the visibility one can be missing while the user is
            // there. Content then counts as hidden until the server answers.
            m_canSeeContent = store->get<bool>(key("pp_cansee_", *id)).value_or(false);
            if (const auto status = store->get<QString>(key("pp_follow_", *id)))
                setFollowStatus(*status);
            m_playlists = store->get<QList<QJsonObject>>(key("pp_playlists_", *id)).value_or(QList<QJsonObject>{});
            m_reels = store->get<QList<QJsonObject>>(key("pp_reels_", *id)).value_or(QList<QJsonObject>{});
            if (const auto watched = store->get<QList<QJsonObject>>(key("pp_watched_", *id))) {
                m_watched = *watched;
                m_loadedTabs.insert(kWatchedKey);
            }
            m_loading = false;
            m_error.reset();
            // Playlists and reels arrive with the profile and have no fetch of their own, so both
            // are marked as loaded. The watched tab is marked above only when its list was cached.
            m_loadedTabs.insert(QStringLiteral("playlists"));
            m_loadedTabs.insert(QStringLiteral("reels"));
            rebuildTiles();
            Q_EMIT viewChanged();
            Q_EMIT countsChanged();
            Q_EMIT followChanged();
            Q_EMIT entranceRequested();
            Q_EMIT tabFadeRequested();
            runDetached(loadLiveFollowStats());
            // This sends a request only when the watched tab is selected, was not in the cache and
            // may be shown; in the other cases loadTab() returns at once.
            runDetached(loadTab(tabKey(m_tab)));
        }
    }
    // A reload after following passes through loading but keeps the profile when it fails.
    const bool hadProfile = m_user.has_value();
    if (!fromCache && !quiet) {
        m_loading = true;
        m_error.reset();
        Q_EMIT viewChanged();
    }
    QPointer<ApiService> api = m_api;
    std::optional<QString> failure;
    ApiService::Map answer;
    QList<QJsonObject> reels;
    bool visible = false;
    QString statusText;
    try {
        // Throwing sends a missing service down the same failure path as a failed request, so an
        // already shown profile survives it too.
        if (!api)
            throw std::runtime_error("پروفایل عمومی یافت نشد");
        answer = co_await api->publicProfile(*id);
        statusText = JsonRead::text(answer.value(QStringLiteral("follow_status")), QStringLiteral("none"));
        const QJsonValue canSee = answer.value(QStringLiteral("can_see_content"));
        // Only a real boolean true opens the content; a text or a number in that field does not.
        // One's own profile, answered as "self", is visible whatever the field says.
        visible = (canSee.isBool() && canSee.toBool()) || statusText == QLatin1String("self");
        // The service is tested again because it may have gone away during the wait for the
        // profile.
        if (visible && api) {
            try {
                reels = co_await api->getUserReels(*id);
            } catch (...) {
                // The reels are a second request. Their failure leaves an empty reels list but
                // does not turn a good profile answer into an error.
                reels.clear();
            }
        }
    } catch (const std::exception &e) {
        failure = ApiException::shownText(e);
    }
    // A superseded load leaves without touching m_loading or emitting loadFinished; the newer load
    // that replaced it does both when it ends.
    if (!self || !m_loads.isCurrent(ticket))
        co_return;
    if (failure) {
        if (fromCache || hadProfile) {
            // What is shown stays, without a message.
            if (m_loading) {
                // Loading can be on here even for a quiet load, when that load replaced a normal
                // one still under way. Leaving it set would keep the page in the loading state.
                m_loading = false;
                Q_EMIT viewChanged();
            }
        } else {
            m_error = *failure;
            m_loading = false;
            Q_EMIT viewChanged();
            Q_EMIT tabFadeRequested();
        }
        Q_EMIT loadFinished();
        co_return;
    }

    const QJsonValue userValue = answer.value(QStringLiteral("user"));
    // An answer without a nested user object is taken to be the user itself, so the getters find
    // the fields in either layout.
    m_user = userValue.isObject() ? userValue.toObject() : answer;
    m_canSeeContent = visible;
    setFollowStatus(Rules::followStatusOf(statusText));
    const QJsonValue playlists = answer.value(QStringLiteral("playlists"));
    m_playlists = visible && playlists.isArray() ? copiedMaps(playlists) : QList<QJsonObject>{};
    m_reels = reels;
    m_loading = false;
    m_error.reset();
    m_loadedTabs.insert(QStringLiteral("playlists"));
    m_loadedTabs.insert(QStringLiteral("reels"));
    // The lists, flags and tiles are all in place before the first viewChanged, because QML reads
    // the properties back from within the signal.
    rebuildTiles();
    Q_EMIT viewChanged();
    Q_EMIT countsChanged();
    Q_EMIT followChanged();
    // After a cached start the entrance has already played, and a second one would restart the
    // animation under the reader. The tab fade does repeat, since the tiles may have changed.
    if (!fromCache && !quiet)
        Q_EMIT entranceRequested();
    if (!quiet)
        Q_EMIT tabFadeRequested();
    runDetached(loadLiveFollowStats());

    if (store) {
        store->set(key("pp_user_", *id), QVariant::fromValue(*m_user));
        store->set(key("pp_playlists_", *id), QVariant::fromValue(m_playlists));
        store->set(key("pp_reels_", *id), QVariant::fromValue(m_reels));
        store->set(key("pp_cansee_", *id), QVariant::fromValue(m_canSeeContent));
        store->set(key("pp_follow_", *id), QVariant::fromValue(m_followStatus));
    }
    afterLoad(*id);
    Q_EMIT loadFinished();
}

// Loads the selected tab if it is still missing, for example a watched tab that was hidden until a
// follow was accepted. On one's own page the watched list is also fetched ahead while another tab
// is shown; for other users it waits until it is selected.
void PublicProfileScreenState::afterLoad(qint64 id)
{
    const QString selected = tabKey(m_tab);
    if (!m_loadedTabs.contains(selected))
        runDetached(loadTab(selected));
    else if (contentVisible() && viewerId() == id)
        runDetached(loadTab(kWatchedKey));
}

QCoro::Task<> PublicProfileScreenState::loadLiveFollowStats()
{
    const std::optional<qint64> id = validUserId();
    QPointer<ApiService> api = m_api;
    if (!id || !api)
        co_return;
    QPointer<PublicProfileScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_statLoads.begin();
    // Both calls are made before the first co_await, so the two requests can overlap instead of
    // running one after the other.
    auto followersTask = api->getFollowers(*id);
    auto followingTask = api->getFollowing(*id);
    qint64 followers = 0;
    qint64 following = 0;
    try {
        followers = (co_await std::move(followersTask)).size();
    } catch (...) {
        followers = 0;
    }
    try {
        following = (co_await std::move(followingTask)).size();
    } catch (...) {
        following = 0;
    }
    // Several callers start this load, a cached opening even twice in a row, so only the latest
    // pair of counts is applied. Both are set together and announced once.
    if (!self || !m_statLoads.isCurrent(ticket))
        co_return;
    m_liveFollowers = followers;
    m_liveFollowing = following;
    Q_EMIT countsChanged();
}

QString PublicProfileScreenState::tabKey(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("reels");
    case 2:
        return QStringLiteral("watched");
    default:
        return QStringLiteral("playlists");
    }
}

// The name is taken by value because the coroutine can outlive the caller's string; a reference
// could dangle after the first wait.
QCoro::Task<> PublicProfileScreenState::loadTab(QString tabName)
{
    const std::optional<qint64> id = validUserId();
    if (!id || m_loadedTabs.contains(tabName))
        co_return;
    // A hidden watched list is not asked for; the tab stays unloaded until the content shows.
    if (tabName == kWatchedKey && !contentVisible())
        co_return;
    // Marked before the request, not after it, so that switching away and back while it runs does
    // not send a second one.
    m_loadedTabs.insert(tabName);
    if (tabName == kWatchedKey)
        co_await loadWatched(*id);
}

QCoro::Task<> PublicProfileScreenState::loadWatched(qint64 id)
{
    QPointer<PublicProfileScreenState> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    QList<QJsonObject> rows;
    try {
        rows = co_await api->getContinueWatching(id);
    } catch (...) {
        rows.clear();
    }
    if (!self)
        co_return;
    // Looks only at details already cached and sends no request. Zero means the total is unknown;
    // fetchMissingSeriesTotals() asks for those later.
    const Rules::KnownTotal knownTotal = [api](qint64 titleId) -> qint64 {
        if (!api)
            return 0;
        const std::optional<Movie> movie = api->cachedDetails(titleId);
        return movie && movie->totalEpisodes ? *movie->totalEpisodes : 0;
    };
    QList<QJsonObject> watched;
    // The filter sees the enriched rows, with the totals known so far filled in. Its result
    // replaces the whole list, so tiles and stored entry are both renewed.
    for (QJsonObject &row : Rules::enrichWatched(std::move(rows), knownTotal)) {
        if (Rules::qualifiesAsWatched(row))
            watched.append(row);
    }
    m_watched = std::move(watched);
    rebuildWatchedTiles();
    Q_EMIT tabFadeRequested();
    storeWatched(id);
    Q_EMIT watchedFinished();
    runDetached(fetchMissingSeriesTotals(id));
}

void PublicProfileScreenState::storeWatched(qint64 id)
{
    if (ScreenCache *store = cache())
        store->set(key("pp_watched_", id), QVariant::fromValue(m_watched));
}

QCoro::Task<> PublicProfileScreenState::fetchMissingSeriesTotals(qint64 id)
{
    QPointer<PublicProfileScreenState> self(this);
    QPointer<ApiService> api = m_api;
    // Only the ids are taken up front. The rows are looked up again after each answer, since
    // m_watched may have been replaced during the wait.
    const QList<qint64> pending = Rules::seriesNeedingTotals(m_watched);
    for (const qint64 titleId : pending) {
        if (!api)
            co_return;
        qint64 total = 0;
        try {
            const Movie movie = co_await api->getMovieDetails(titleId);
            total = movie.totalEpisodes.value_or(0);
        } catch (...) {
            total = 0;
        }
        if (!self)
            co_return;
        // A failed request or a title without a total changes nothing and goes on to the next one,
        // so one missing title does not hold up the rest.
        if (total < 1)
            continue;
        for (QJsonObject &row : m_watched) {
            if (Rules::idOf(row.value(QStringLiteral("id"))) == titleId)
                Rules::applySeriesTotal(row, total);
        }
        rebuildWatchedTiles();
        // The cache holds a copy: it is written again so that both agree.
        storeWatched(id);
    }
    // When totals were pending, watchedFinished comes a second time after the one from
    // loadWatched(). A waiting test has to count on both.
    if (self && !pending.isEmpty())
        Q_EMIT watchedFinished();
}

QCoro::Task<> PublicProfileScreenState::onReelsChanged()
{
    const std::optional<qint64> id = validUserId();
    QPointer<ApiService> api = m_api;
    // The event concerns the signed-in user's reels, so other people's pages ignore it. The reels
    // alone are fetched; the profile and the other tabs stay as they are.
    if (!id || !api || !ownProfile())
        co_return;
    QPointer<PublicProfileScreenState> self(this);
    QList<QJsonObject> reels;
    try {
        reels = co_await api->getUserReels(*id);
    } catch (...) {
        reels.clear();
    }
    if (!self)
        co_return;
    m_reels = reels;
    rebuildTiles();
    if (ScreenCache *store = cache())
        store->set(key("pp_reels_", *id), QVariant::fromValue(m_reels));
    Q_EMIT loadFinished();
}

// ---------------------------------------------------------------------------------------------
// Actions

void PublicProfileScreenState::retry()
{
    runDetached(loadProfile());
}

void PublicProfileScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}

void PublicProfileScreenState::selectTab(int index)
{
    if (index < 0 || index > 2 || index == m_tab)
        return;
    m_tab = index;
    // Stored when chosen, not when the screen closes, under the same key that started() reads: the
    // user id, or -1 when it is not valid.
    s_lastTabByUser.insert(m_userId > 0 ? m_userId : -1, index);
    Q_EMIT tabChanged();
    Q_EMIT tabFadeRequested();
    runDetached(loadTab(tabKey(index)));
}

void PublicProfileScreenState::setScrollOffset(double offset)
{
    // A value that is not finite becomes 0, since clamping NaN would leave it NaN. The upper limit
    // of 240 lies beyond the 220 at which the header is fully folded.
    const double clamped = std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, 240.0);
    // Steps of up to half a unit are ignored to spare QML needless updates. The distance is
    // measured from the last accepted offset, so small steps add up: from 100, an offset of 100.4
    // is dropped but 100.6 is taken.
    if (std::abs(clamped - m_scrollOffset) <= 0.5)
        return;
    m_scrollOffset = clamped;
    Q_EMIT scrollChanged();
}

void PublicProfileScreenState::tapAction()
{
    if (ownProfile()) {
        push(QStringLiteral("/edit-profile"));
        return;
    }
    toggleFollow();
}

void PublicProfileScreenState::toggleFollow()
{
    // One request at a time: the server call is a toggle, so a second tap sent along with the
    // first could undo it.
    if (m_followBusy || !viewerId() || !validUserId())
        return;
    if (m_followStatus == kFollowing) {
        // Unfollowing needs a confirmation, so nothing is sent yet; answerUnfollow() continues
        // from here.
        m_unfollowOpen = true;
        Q_EMIT followChanged();
        return;
    }
    const QString before = m_followStatus;
    // The expected outcome is shown before the server answers: a pending request is withdrawn to
    // "follow", anything else becomes "following". The server may still answer "requested", which
    // sendToggle() then puts in its place.
    setFollowStatus(before == kRequested ? kFollow : kFollowing);
    runDetached(sendToggle(before));
}

void PublicProfileScreenState::answerUnfollow(bool confirmed)
{
    if (!m_unfollowOpen)
        return;
    // The dialog closes on either answer and before the other checks, so it cannot remain open
    // when no request can be sent. The check above also makes a repeated answer harmless.
    m_unfollowOpen = false;
    Q_EMIT followChanged();
    if (!confirmed || m_followBusy || !viewerId() || !validUserId())
        return;
    setFollowStatus(kFollow);
    // The status before the change is known to be "following", since the dialog opens only from
    // it. It is what a failed request restores.
    runDetached(sendToggle(kFollowing));
}

// Receives the status to restore rather than reading it, because the caller has already changed
// m_followStatus. It is passed by value so that it survives the wait.
QCoro::Task<> PublicProfileScreenState::sendToggle(QString before)
{
    QPointer<PublicProfileScreenState> self(this);
    QPointer<ApiService> api = m_api;
    const std::optional<qint64> viewer = viewerId();
    const std::optional<qint64> id = validUserId();
    if (!api || !viewer || !id)
        co_return;
    m_followBusy = true;
    std::exception_ptr failure;
    ApiService::Map answer;
    try {
        answer = co_await api->toggleFollow(*viewer, *id);
    } catch (...) {
        // The exception is kept and handled after the catch block, where the screen's existence is
        // checked first; the message and the status both need a living screen.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_followBusy = false;
    if (failure) {
        setFollowStatus(before);
        if (AppToast *toast = screenContext().toast)
            toast->error(friendlyError(failure, kFollowAction));
        Q_EMIT followFinished();
        co_return;
    }
    const QString status = Rules::followStatusOf(JsonRead::text(answer.value(QStringLiteral("status")), QStringLiteral("none")));
    setFollowStatus(status);
    if (ScreenCache *store = cache())
        store->set(key("pp_follow_", *id), QVariant::fromValue(status));
    // A new follow may open content that was hidden, and only loadProfile() reads that flag and
    // the lists behind it. Losing a follow changes just the status and the counts here.
    if (status == kFollowing)
        runDetached(loadProfile());
    runDetached(loadLiveFollowStats());
    Q_EMIT followFinished();
}

void PublicProfileScreenState::openFollowList(bool followers)
{
    if (const auto id = validUserId())
        Q_EMIT followListRequested(double(*id), followers);
}

void PublicProfileScreenState::openPlaylist(int index)
{
    if (index < 0 || index >= m_playlists.size())
        return;
    // An entry without a usable id opens nothing, as the next page would have nothing to load.
    const std::optional<qint64> id = Rules::idOf(m_playlists.at(index).value(QStringLiteral("id")));
    if (!id || *id <= 0)
        return;
    push(QStringLiteral("/single-playlist"), QVariant::fromValue(*id));
}

void PublicProfileScreenState::openReel(int index)
{
    // A like or a save in the viewer lands in this profile's list and in what the cache keeps of
    // it, so the next opening of the viewer starts from it.
    ReelViewer::create(m_nav)->openList(m_reels, index, this, [this](int at, const QJsonObject &reel) {
        // The index comes from the list as it was when the viewer opened; a reload may have left a
        // shorter one, so it is checked again here.
        if (at < 0 || at >= m_reels.size())
            return;
        m_reels[at] = reel;
        if (const auto id = validUserId(); id && cache())
            cache()->set(key("pp_reels_", *id), QVariant::fromValue(m_reels));
    });
}

void PublicProfileScreenState::openWatched(int index)
{
    if (index < 0 || index >= m_watched.size())
        return;
    const std::optional<qint64> id = Rules::idOf(m_watched.at(index).value(QStringLiteral("id")));
    if (!id || *id <= 0)
        return;
    runDetached(openTitle(*id));
}

QCoro::Task<> PublicProfileScreenState::openTitle(qint64 titleId)
{
    QPointer<PublicProfileScreenState> self(this);
    QPointer<ApiService> api = m_api;
    if (!api)
        co_return;
    // Details already held open the page at once, without a request. Either way the route receives
    // a whole Movie, not just the id.
    if (const std::optional<Movie> cached = api->cachedDetails(titleId)) {
        push(QStringLiteral("/movie"), QVariant::fromValue(*cached));
        co_return;
    }
    std::optional<Movie> movie;
    try {
        movie = co_await api->getMovieDetails(titleId);
    } catch (...) {
        movie.reset();
    }
    if (!self)
        co_return;
    if (movie) {
        push(QStringLiteral("/movie"), QVariant::fromValue(*movie));
    } else if (AppToast *toast = screenContext().toast) {
        toast->error(QStringLiteral("اطلاعات این عنوان در دسترس نیست"));
    }
}

void PublicProfileScreenState::openAvatar()
{
    const QString url = avatarUrl();
    if (!url.isEmpty())
        Q_EMIT avatarViewerRequested(url);
}

void PublicProfileScreenState::copyLink()
{
    // The link on the short host opens this profile through the app links; a username that
    // could not stand in a link's path copies nothing.
    const QString name = username().trimmed();
    // The host comes from the build's configuration, and without one no link can be formed, so
    // nothing is copied and no toast appears.
    const QString host = DeepLinkHosts::fromBuild().shortHost;
    // A slash would split the name into further path segments, so "a/b" is refused, while "ali"
    // becomes the single segment after the host.
    if (name.isEmpty() || host.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(' ')))
        return;
    const QString link = QStringLiteral("https://%1/%2").arg(host, name);
    // A copy function supplied by the context takes the place of the system clipboard, so the text
    // reaches one of them and never both.
    if (screenContext().copyText)
        screenContext().copyText(link);
    else if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(link);
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("کپی شد"));
}

void PublicProfileScreenState::report()
{
    // No report request exists: nothing is sent, so nothing claims a report was made.
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("به زودی"));
}
