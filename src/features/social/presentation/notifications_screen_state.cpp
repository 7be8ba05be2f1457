#include "notifications_screen_state.h"

#include "data/api/api_service.h"
#include "data/models/route_args.h"
#include "data/session/user_session.h"
#include "features/app_links/domain/deep_link_route.h"
#include "features/social/domain/social_rows.h"
#include "features/social/domain/social_text.h"
#include "features/social/presentation/social_list_models.h"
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

bool isEncodingFault(const QString &message)
{
    return message.contains(QLatin1String("mb_convert_encoding"));
}

} // namespace

NotificationsScreenState::NotificationsScreenState(QObject *parent)
    : SocialListState(kCachePrefix, parent)
    , m_cards(new NotificationCardModel(this))
{
    m_session = screenContext().session();
    m_reels = ReelViewer::create(m_nav);
}

NotificationsScreenState::~NotificationsScreenState() = default;

void NotificationsScreenState::started()
{
    showCached();
    QCoro::connect(loadNotifications(), this, [] {});
    QCoro::connect(markAllReadOnOpen(), this, [] {});
}

QAbstractItemModel *NotificationsScreenState::cards() const
{
    return m_cards;
}

void NotificationsScreenState::itemsReplaced()
{
    QList<NotificationCardRow> rows;
    rows.reserve(items().size());
    for (const QJsonObject &n : items())
        rows.append({SocialRows::notificationCard(n), SocialRows::hasId(n)});
    m_cards->setRows(std::move(rows));
}

bool NotificationsScreenState::anyUnread() const
{
    return std::any_of(items().cbegin(), items().cend(), [](const QJsonObject &n) { return !SocialRows::isRead(n); });
}

// ---- loading ----

QCoro::Task<> NotificationsScreenState::loadNotifications()
{
    return loadCacheFirst([](ApiService &api, qint64 user) { return api.getNotifications(user); }, SocialText::notSignedIn(),
                          [this](qint64 user, QString failure) { return rescueEncodingFault(user, std::move(failure)); });
}

QCoro::Task<std::optional<QList<QJsonObject>>> NotificationsScreenState::rescueEncodingFault(qint64 userId, QString failure)
{
    QPointer<NotificationsScreenState> self(this);
    QPointer<ApiService> api = m_api;
    if (!isEncodingFault(failure) || !api)
        co_return std::nullopt;
    // The server's list breaks on a stored text; saving the profile again as the server itself
    // holds it rewrites that text. Only what the server returned is written back, never a local
    // copy and never the username.
    qCInfo(lcNotifications) << "notifications: encoding fault after the client's fall-backs, re-saving the profile";
    std::optional<QJsonObject> profile;
    try {
        profile = co_await api->getProfile(userId);
    } catch (...) {
    }
    if (!self || !api)
        co_return std::nullopt;
    if (profile) {
        const QString displayName = JsonRead::text(profile->value(QLatin1String("display_name"))).trimmed();
        const QString bio = JsonRead::text(profile->value(QLatin1String("bio")));
        if (!displayName.isEmpty()) {
            try {
                co_await api->updateProfile(bio, displayName);
            } catch (...) {
            }
            if (!self || !api)
                co_return std::nullopt;
        }
    }
    std::optional<QList<QJsonObject>> second;
    try {
        second = co_await api->getNotifications(userId);
    } catch (...) {
    }
    co_return second;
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
    if (!self)
        co_return;
    QCoro::connect(loadNotifications(), this, [] {});
}

void NotificationsScreenState::tap(int index)
{
    if (index < 0 || index >= items().size())
        return;
    QCoro::connect(handleTap(items().at(index)), this, [] {});
}

void NotificationsScreenState::tapAvatar(int index)
{
    if (index < 0 || index >= items().size() || !m_nav)
        return;
    const SocialRows::NotificationCard card = SocialRows::notificationCard(items().at(index));
    if (card.actorId)
        m_nav->push(QStringLiteral("/public-profile"), *card.actorId);
}

void NotificationsScreenState::deleteAt(int index)
{
    if (index < 0 || index >= items().size())
        return;
    QCoro::connect(deleteNotification(items().at(index)), this, [] {});
}

QCoro::Task<> NotificationsScreenState::handleTap(QJsonObject notification)
{
    QPointer<NotificationsScreenState> self(this);
    if (!SocialRows::isRead(notification) && SocialRows::hasId(notification)) {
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
        if (m_reels)
            m_reels->open(ReelsOpenTarget{target.id, target.commentId, target.parentCommentId});
        co_return;
    case SocialRows::LinkTarget::Kind::Movie:
        break;
    }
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
    if (!movie || !m_nav) {
        if (AppToast *toast = screenContext().toast)
            toast->error(QStringLiteral("فیلم یافت نشد"));
        co_return;
    }
    m_nav->push(QStringLiteral("/movie"),
                QVariant::fromValue(MovieDetailsFocusArgs{*movie, target.scrollToCommentId(), target.highlightReplyId()}));
}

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
