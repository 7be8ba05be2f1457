#pragma once

#include "presentation/shell/screen_state.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <QCoroTask>

#include <memory>
#include <optional>

class ApiService;
class NavigationProvider;
class ReelViewer;
class ScreenCache;
class UserSession;

// The notifications screen (route "/notifications"): the user's notifications in the server's
// order, shown at once from the last list of this user and refreshed behind it. Opening marks
// all of them read and clears the unread badge; a tap marks one read and follows its link to a
// reel or a title's comment; each one with an id can be deleted.
//
// Loads overlap (the opening, pulls, taps, deletes and "خواندن همه" each start one); only the
// newest applies its answer. The server's "mb_convert_encoding" failure, when the client's own
// smaller pages did not help, is answered by saving the profile the server itself returns and
// asking once more.
class NotificationsScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map a card: senderName, verified, body, timeText, hasActor, avatarUrl, avatarInitial,
    // avatarOpens, hasPicture, pictureUrl, unread, glyph, color, deletable.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Some notification is unread: "خواندن همه" shows.
    Q_PROPERTY(bool anyUnread READ anyUnread NOTIFY changed)

public:
    explicit NotificationsScreenState(QObject *parent = nullptr);
    ~NotificationsScreenState() override;

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] int count() const { return int(m_notifications.size()); }
    [[nodiscard]] bool anyUnread() const;
    [[nodiscard]] QList<QJsonObject> notifications() const { return m_notifications; }

    // Pull-to-refresh and the retry button.
    Q_INVOKABLE void reload();
    // The app bar's "خواندن همه".
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void tap(int index);
    // The actor's circle: that user's profile, when the actor has an id.
    Q_INVOKABLE void tapAvatar(int index);
    // After the card's confirmation.
    Q_INVOKABLE void deleteAt(int index);
    Q_INVOKABLE void back();

    QCoro::Task<> loadNotifications();
    QCoro::Task<> handleTap(QJsonObject notification);
    QCoro::Task<> navigateViaDeepLink(QString link, QJsonValue data);
    QCoro::Task<> deleteNotification(QJsonObject notification);
    QCoro::Task<> markAllReadAndReload();

Q_SIGNALS:
    void changed();
    // A load has ended (applied, dropped as stale, or failed).
    void loadFinished();
    // A tap's mark-read answer has come (or nothing was sent) and its link is being followed.
    void tapHandled();

protected:
    void started() override;

private:
    QCoro::Task<> markAllReadOnOpen();
    [[nodiscard]] QString cacheKey() const;
    void setList(QList<QJsonObject> list);

    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;
    QPointer<UserSession> m_session;
    ScreenCache *m_cache = nullptr;
    std::unique_ptr<ReelViewer> m_reels;

    QList<QJsonObject> m_notifications;
    bool m_loading = true;
    std::optional<QString> m_error;
    LoadGeneration m_loads;
};
