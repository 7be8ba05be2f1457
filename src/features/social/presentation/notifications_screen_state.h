#pragma once

#include "features/social/presentation/social_list_state.h"

#include <QAbstractItemModel>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <memory>
#include <optional>

class NotificationCardModel;
class ReelViewer;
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
class NotificationsScreenState : public SocialListState
{
    Q_OBJECT
    QML_ELEMENT

    // One row a notification, in the server's order (NotificationCardModel's roles).
    Q_PROPERTY(QAbstractItemModel *cards READ cards CONSTANT)
    // Some notification is unread: "خواندن همه" shows.
    Q_PROPERTY(bool anyUnread READ anyUnread NOTIFY changed)

public:
    explicit NotificationsScreenState(QObject *parent = nullptr);
    ~NotificationsScreenState() override;

    [[nodiscard]] QAbstractItemModel *cards() const;
    [[nodiscard]] NotificationCardModel *cardModel() const { return m_cards; }
    [[nodiscard]] bool anyUnread() const;
    [[nodiscard]] QList<QJsonObject> notifications() const { return items(); }

    // Pull-to-refresh and the retry button.
    Q_INVOKABLE void reload();
    // The app bar's "خواندن همه".
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void tap(int index);
    // The actor's circle: that user's profile, when the actor has an id.
    Q_INVOKABLE void tapAvatar(int index);
    // After the card's confirmation.
    Q_INVOKABLE void deleteAt(int index);

    QCoro::Task<> loadNotifications();
    QCoro::Task<> handleTap(QJsonObject notification);
    QCoro::Task<> navigateViaDeepLink(QString link, QJsonValue data);
    QCoro::Task<> deleteNotification(QJsonObject notification);
    QCoro::Task<> markAllReadAndReload();

Q_SIGNALS:
    // A tap's mark-read answer has come (or nothing was sent) and its link is being followed.
    void tapHandled();

protected:
    void started() override;
    void itemsReplaced() override;

private:
    QCoro::Task<> markAllReadOnOpen();
    QCoro::Task<std::optional<QList<QJsonObject>>> rescueEncodingFault(qint64 userId, QString failure);

    QPointer<UserSession> m_session;
    std::unique_ptr<ReelViewer> m_reels;
    NotificationCardModel *m_cards;
};
