/*
 * Keeps one notification list in memory, filled first from the per-user cache and then by server
 * loads, and derives the cards and the unread flag from it on demand. Taps, deletes and mark-all
 * requests do not edit that list: they send their write, then start loadNotifications(), so what
 * shows is what the server returned. Each load takes a ticket from m_loads, and only the newest
 * may change the list, the error or the cache. Every coroutine guards itself with a QPointer,
 * because the screen can close while a request is out.
 */
#include "notifications_screen_state.h"

#include "data/api/api_service.h"
#include "data/models/route_args.h"
#include "data/session/user_session.h"
#include "data/stores/screen_cache.h"
#include "features/app_links/domain/deep_link_route.h"
#include "features/social/domain/social_rows.h"
#include "features/social/domain/social_text.h"
#include "foundation/json_read.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/reel_viewer.h"

#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNotifications, "nivra.notifications")

namespace {

const QString kCachePrefix = QStringLiteral("notifications_");

// The server's fault is recognised only by this function name in the failure text; any other error
// skips the repair in loadNotifications().
bool isEncodingFault(const QString &message)
{
    return message.contains(QLatin1String("mb_convert_encoding"));
}

} // namespace

NotificationsScreenState::NotificationsScreenState(QObject *parent)
    : ScreenState(parent)
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
    m_session = ctx.session();
    m_cache = ctx.cache();
    m_reels = ReelViewer::create(m_nav);
}

// Defined here, where ReelViewer is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
NotificationsScreenState::~NotificationsScreenState() = default;

// User 42 gives "notifications_42". Without a user the key is empty, and both callers then leave
// the cache alone, so one user's list is not shown to another.
QString NotificationsScreenState::cacheKey() const
{
    const auto user = screenContext().userId();
    return user ? kCachePrefix + QString::number(*user) : QString();
}

void NotificationsScreenState::started()
{
    if (m_cache) {
        const QString key = cacheKey();
        // An empty cached list counts as no cache: the screen stays in its loading state instead
        // of showing an empty list before the server has answered.
        if (const auto cached = key.isEmpty() ? std::nullopt : m_cache->get<QList<QJsonObject>>(key); cached && !cached->isEmpty()) {
            m_notifications = *cached;
            m_loading = false;
            Q_EMIT changed();
        }
    }
    // This runs after the cache step because loadNotifications() looks at whether the list is
    // empty to decide if the loading state shows.
    QCoro::connect(loadNotifications(), this, [] {});
    // Neither request waits for the other, so the first list may still carry unread marks that the
    // server is about to clear.
    QCoro::connect(markAllReadOnOpen(), this, [] {});
}

QVariantList NotificationsScreenState::cards() const
{
    QVariantList out;
    out.reserve(m_notifications.size());
    for (const QJsonObject &n : m_notifications) {
        const SocialRows::NotificationCard c = SocialRows::notificationCard(n);
        out.append(QVariantMap{
            {QStringLiteral("senderName"), c.senderName},
            {QStringLiteral("verified"), c.verified},
            {QStringLiteral("body"), c.body},
            {QStringLiteral("timeText"), c.timeText},
            {QStringLiteral("hasActor"), c.hasActor},
            {QStringLiteral("avatarUrl"), c.avatarUrl},
            {QStringLiteral("avatarInitial"), c.avatarInitial},
            {QStringLiteral("avatarOpens"), c.actorId.has_value()},
            {QStringLiteral("hasPicture"), c.hasPicture},
            {QStringLiteral("pictureUrl"), c.pictureUrl},
            {QStringLiteral("unread"), c.unread},
            {QStringLiteral("glyph"), c.look.glyph},
            {QStringLiteral("color"), c.look.color},
            {QStringLiteral("deletable"), SocialRows::hasId(n)},
        });
    }
    return out;
}

// False for an empty list, and computed from the held rows, so it changes only when a load
// replaces them.
bool NotificationsScreenState::anyUnread() const
{
    return std::any_of(m_notifications.cbegin(), m_notifications.cend(),
                       [](const QJsonObject &n) { return !SocialRows::isRead(n); });
}

// List, loading flag and error change together before the one signal, so a reader never sees a new
// list beside an old error.
void NotificationsScreenState::setList(QList<QJsonObject> list)
{
    m_notifications = std::move(list);
    m_loading = false;
    m_error.reset();
    Q_EMIT changed();
}

// ---- loading ----

QCoro::Task<> NotificationsScreenState::loadNotifications()
{
    // Tested after every await below; once it is null, the coroutine ends without touching members
    // or emitting.
    QPointer<NotificationsScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    // With rows already on screen a refresh is silent: they stay up and no loading state appears.
    // Only an empty list shows it and clears the last error.
    if (m_notifications.isEmpty()) {
        m_loading = true;
        m_error.reset();
        Q_EMIT changed();
    }
    const auto user = screenContext().userId();
    if (!user || !m_api) {
        m_loading = false;
        m_error = SocialText::notSignedIn();
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }
    // Taken before the request, next to the user id it is sent with, so the answer is stored under
    // the user it was asked for.
    const QString key = cacheKey();
    QPointer<ApiService> api = m_api;

    std::optional<QList<QJsonObject>> answer;
    // The error leaves the handler as text because C++ allows no co_await inside a catch block,
    // and the repair below has to await.
    QString failure;
    try {
        answer = co_await api->getNotifications(*user);
    } catch (const std::exception &e) {
        failure = SocialText::failureText(e);
    }
    if (!self)
        co_return;
    if (answer) {
        // A stale answer is neither shown nor cached, so a slow old request can't overwrite a
        // newer list in either place.
        if (m_loads.isCurrent(ticket)) {
            setList(*answer);
            if (m_cache && !key.isEmpty())
                m_cache->set(key, QVariant::fromValue(*answer));
        }
        Q_EMIT loadFinished();
        co_return;
    }

    if (isEncodingFault(failure) && api) {
        // The server's list breaks on a stored text; saving the profile again as the server
        // itself holds it rewrites that text. Only what the server returned is written back,
        // never a local copy and never the username.
        qCInfo(lcNotifications) << "notifications: encoding fault after the client's fall-backs, re-saving the profile";
        // A profile that can't be loaded only skips the write; the list is still asked for a
        // second time.
        std::optional<QJsonObject> profile;
        try {
            profile = co_await api->getProfile(*user);
        } catch (...) {
        }
        if (!self || !api)
            co_return;
        if (profile) {
            const QString displayName = JsonRead::text(profile->value(QLatin1String("display_name"))).trimmed();
            const QString bio = JsonRead::text(profile->value(QLatin1String("bio")));
            // A blank or all-space display name stops the write, so the repair can't send an empty
            // name. The bio is passed on untrimmed and may be empty.
            if (!displayName.isEmpty()) {
                try {
                    co_await api->updateProfile(bio, displayName);
                } catch (...) {
                }
                if (!self || !api)
                    co_return;
            }
        }
        std::optional<QList<QJsonObject>> second;
        try {
            second = co_await api->getNotifications(*user);
        } catch (...) {
        }
        if (!self)
            co_return;
        if (second) {
            // Not cached: it came through the workaround.
            if (m_loads.isCurrent(ticket))
                setList(*second);
            Q_EMIT loadFinished();
            co_return;
        }
    }

    // Reached when the first request failed and the repair was not tried or its second request
    // failed too. The text is that of the first failure, as the second one's is swallowed. It
    // shows only with an empty list; otherwise the old rows stay without an error.
    if (m_loads.isCurrent(ticket)) {
        if (m_notifications.isEmpty())
            m_error = failure;
        m_loading = false;
        Q_EMIT changed();
    }
    Q_EMIT loadFinished();
}

QCoro::Task<> NotificationsScreenState::markAllReadOnOpen()
{
    QPointer<NotificationsScreenState> self(this);
    if (!m_api || !screenContext().userId())
        co_return;
    bool ok = false;
    try {
        co_await m_api->markAllNotificationsRead();
        ok = true;
    } catch (...) {
    }
    // The badge is cleared only after the server has confirmed, so a failed request leaves the
    // unread count as it was.
    if (!self || !ok)
        co_return;
    if (m_session)
        m_session->clearUnreadNotifications();
}

// ---- actions ----

void NotificationsScreenState::reload()
{
    QCoro::connect(loadNotifications(), this, [] {});
}

void NotificationsScreenState::markAllRead()
{
    QCoro::connect(markAllReadAndReload(), this, [] {});
}

QCoro::Task<> NotificationsScreenState::markAllReadAndReload()
{
    QPointer<NotificationsScreenState> self(this);
    if (m_api) {
        try {
            co_await m_api->markAllNotificationsRead();
        } catch (...) {
        }
    }
    // A failed request is ignored and the list is loaded either way, so the unread marks shown
    // follow the server.
    if (!self)
        co_return;
    QCoro::connect(loadNotifications(), this, [] {});
}

void NotificationsScreenState::tap(int index)
{
    if (index < 0 || index >= m_notifications.size())
        return;
    // The notification is passed by value: a reload may replace m_notifications while the
    // coroutine waits, and an index or reference would then point at another row or none.
    QCoro::connect(handleTap(m_notifications.at(index)), this, [] {});
}

void NotificationsScreenState::tapAvatar(int index)
{
    if (index < 0 || index >= m_notifications.size() || !m_nav)
        return;
    const SocialRows::NotificationCard card = SocialRows::notificationCard(m_notifications.at(index));
    if (card.actorId)
        m_nav->push(QStringLiteral("/public-profile"), *card.actorId);
}

void NotificationsScreenState::deleteAt(int index)
{
    if (index < 0 || index >= m_notifications.size())
        return;
    QCoro::connect(deleteNotification(m_notifications.at(index)), this, [] {});
}

void NotificationsScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}

// The order is mark read, start a reload, emit tapHandled, follow the link. A notification already
// read, or one without an id, goes straight to tapHandled. A failed mark is ignored and does not
// hold back the link.
QCoro::Task<> NotificationsScreenState::handleTap(QJsonObject notification)
{
    QPointer<NotificationsScreenState> self(this);
    if (!SocialRows::isRead(notification) && SocialRows::hasId(notification)) {
        // An id can be present and still not sendable; nothing is then written, but the reload
        // below still runs.
        if (const auto id = SocialRows::sendableId(notification); id && m_api) {
            try {
                co_await m_api->markNotificationRead(*id);
            } catch (...) {
            }
            if (!self)
                co_return;
        }
        QCoro::connect(loadNotifications(), this, [] {});
    }
    Q_EMIT tapHandled();
    const QString link = JsonRead::text(notification.value(QLatin1String("deep_link")));
    if (!link.isEmpty())
        co_await navigateViaDeepLink(link, notification.value(QLatin1String("data")));
}

// Both arguments are held by value, since the caller's objects may be gone once this suspends. A
// link that is malformed, has another scheme or names no known target ends here silently.
QCoro::Task<> NotificationsScreenState::navigateViaDeepLink(QString link, QJsonValue data)
{
    QPointer<NotificationsScreenState> self(this);
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("nivra"))
        co_return;
    const SocialRows::LinkTarget target = SocialRows::linkTarget(DeepLinkParser::pathSegments(url), data);
    switch (target.kind) {
    case SocialRows::LinkTarget::Kind::None:
        co_return;
    case SocialRows::LinkTarget::Kind::Reel:
        // A reel opens from its ids alone, while the movie page takes a whole Movie and so needs
        // the request below.
        if (m_reels)
            m_reels->open(ReelsOpenTarget{target.id, target.commentId, target.parentCommentId});
        co_return;
    case SocialRows::LinkTarget::Kind::Movie:
        break;
    }
    // Stays empty both when the request fails and when there is no service; either way the user
    // gets the same toast.
    std::optional<Movie> movie;
    if (m_api) {
        try {
            movie = co_await m_api->getMovieDetails(target.id);
        } catch (const std::exception &e) {
            qCWarning(lcNotifications).noquote() << "notifications: ❌ title" << target.id << "could not be loaded:" << e.what();
        }
    }
    if (!self)
        co_return;
    qCInfo(lcNotifications) << "notifications: link to title" << target.id << (movie ? "loaded" : "not loaded");
    // m_nav is tested after the await because a QPointer turns null if its object is destroyed in
    // the meantime.
    if (!movie || !m_nav) {
        if (AppToast *toast = screenContext().toast)
            toast->error(QStringLiteral("فیلم یافت نشد"));
        co_return;
    }
    m_nav->push(QStringLiteral("/movie"),
                QVariant::fromValue(MovieDetailsFocusArgs{*movie, target.scrollToCommentId(), target.highlightReplyId()}));
}

// The card is not removed here. It goes when the reload returns a list without it, so after a
// failed delete it stays, with no message.
QCoro::Task<> NotificationsScreenState::deleteNotification(QJsonObject notification)
{
    QPointer<NotificationsScreenState> self(this);
    if (!SocialRows::hasId(notification))
        co_return;
    if (const auto id = SocialRows::sendableId(notification); id && m_api) {
        try {
            co_await m_api->deleteNotification(*id);
        } catch (...) {
        }
        if (!self)
            co_return;
    }
    QCoro::connect(loadNotifications(), this, [] {});
}
