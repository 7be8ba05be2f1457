#pragma once

#include "data/api/server_config.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <optional>

// The signed-in user as the rest of the app reads it: who is signed in, their profile fields,
// the unread-notification count, and the signals that announce a change or a sign-out. A user
// is signed in exactly when `userId` is set. The sign-in feature owns the one instance and keeps
// it up to date; every other feature only reads it (and may sign the user out).
class UserSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRestored READ isRestored NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QVariant userId READ userIdValue NOTIFY changed)
    Q_PROPERTY(QString username READ usernameText NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayNameText NOTIFY changed)
    Q_PROPERTY(bool isVerified READ isVerified NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatarText NOTIFY changed)
    Q_PROPERTY(QString bio READ bioText NOTIFY changed)
    Q_PROPERTY(QString initial READ initial NOTIFY changed)
    Q_PROPERTY(int unreadNotifications READ unreadNotifications NOTIFY changed)

public:
    // `server` turns the server's relative avatar paths into addresses; none leaves them as given.
    explicit UserSession(std::optional<ServerConfig> server, QObject *parent = nullptr);
    ~UserSession() override;

    [[nodiscard]] bool isRestored() const { return m_isRestored; }
    [[nodiscard]] bool signedIn() const { return m_userId.has_value(); }
    [[nodiscard]] std::optional<qint64> userId() const { return m_userId; }
    [[nodiscard]] std::optional<QString> username() const { return m_username; }
    [[nodiscard]] std::optional<QString> displayName() const { return m_displayName; }
    [[nodiscard]] std::optional<QString> token() const { return m_token; }
    [[nodiscard]] bool isVerified() const { return m_isVerified; }
    [[nodiscard]] std::optional<QString> rawAvatar() const { return m_avatar; }
    [[nodiscard]] std::optional<QString> bio() const { return m_bio; }
    [[nodiscard]] int unreadNotifications() const { return m_unread; }

    // The avatar as an absolute address; none when there is no avatar.
    [[nodiscard]] std::optional<QString> avatar() const;
    // The first character of the display name (or user name), or the default letter.
    [[nodiscard]] QString initial() const;
    static QString initialOf(const std::optional<QString> &displayName, const std::optional<QString> &username);

    // The origin of the server this sign-in state belongs to; empty when none was given.
    [[nodiscard]] QString serverOrigin() const;

    // Signs out locally and on the server; never fails.
    virtual QCoro::Task<> logout() = 0;
    // Reloads the signed-in user's profile fields from the server; never fails. A session that
    // cannot reload keeps what it has.
    virtual QCoro::Task<> refreshProfile();
    // The server took `newPassword` for this account: a sign-in remembered for it follows. Never fails.
    virtual QCoro::Task<> passwordChanged(QString newPassword);
    // The server deleted this account: whatever this device remembers of signing in goes (the
    // sign-out itself is separate). Never fails.
    virtual QCoro::Task<> accountDeleted();

    Q_INVOKABLE void setUnreadNotifications(int count);
    Q_INVOKABLE void clearUnreadNotifications();

Q_SIGNALS:
    void changed();
    // After a sign-out has cleared this user's state; listeners drop what they hold of the
    // previous user (screen cache, home rows, profile counts, navigation).
    void signedOut();

protected:
    std::optional<ServerConfig> m_server;
    std::optional<qint64> m_userId;
    std::optional<QString> m_username;
    std::optional<QString> m_displayName;
    std::optional<QString> m_token;
    bool m_isVerified = false;
    std::optional<QString> m_avatar;
    std::optional<QString> m_bio;
    bool m_isRestored = false;
    int m_unread = 0;

private:
    [[nodiscard]] QVariant userIdValue() const { return m_userId ? QVariant(m_userId.value()) : QVariant(); }
    [[nodiscard]] QString usernameText() const { return m_username.value_or(QString()); }
    [[nodiscard]] QString displayNameText() const { return m_displayName.value_or(QString()); }
    [[nodiscard]] QString avatarText() const { return avatar().value_or(QString()); }
    [[nodiscard]] QString bioText() const { return m_bio.value_or(QString()); }
};
