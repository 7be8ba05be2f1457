#pragma once

#include "data/api/server_config.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

class ApiService;
class CredentialStore;
class Preferences;

// The signed-in user and the sign-in state. Creation starts the restore of the saved state;
// a user is signed in exactly when `userId` is set.
//
// The non-secret fields live in the preference store; the session token lives only in the
// operating system's credential store. Without a usable credential store the token is kept
// in memory for this run only, so the next start asks the user to sign in again: a restored
// user whose token cannot be read back is signed out, never left signed in without one.
//
// The credential store is shared by every data folder and every server this user account
// talks to, so the token entry is named by the server origin and the user id.
class AuthProvider : public QObject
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
    // Preference keys of the sign-in state.
    static inline const QString kUserIdKey = QStringLiteral("nivra_user_id");
    static inline const QString kUsernameKey = QStringLiteral("nivra_username");
    static inline const QString kDisplayNameKey = QStringLiteral("nivra_display_name");
    // Older installations kept the token here in plain text; it is moved to the credential
    // store at the next start and never written again.
    static inline const QString kLegacyTokenKey = QStringLiteral("nivra_session_token");
    static inline const QString kIsVerifiedKey = QStringLiteral("nivra_is_verified");
    static inline const QString kAvatarKey = QStringLiteral("nivra_avatar");
    static inline const QString kBioKey = QStringLiteral("nivra_bio");
    // The one token entry that older versions shared between all folders and servers. It may
    // hold another folder's token, so it is never read (such a user signs in once again); it
    // is removed whenever this folder stores or removes its own token.
    static inline const QString kLegacyTokenSecret = QStringLiteral("session_token");

    // The credential-store entry of the session token of `userId` on the server at `serverOrigin`.
    static QString tokenSecret(const QString &serverOrigin, qint64 userId);
    // The name of a per-server, per-owner credential-store entry: `kind`, the origin (whose
    // scheme and host are case-blind, so lower-cased) and the owner, in that order. An origin
    // holds no "|", so two different pairs never give one name.
    static QString secretName(const QString &kind, const QString &serverOrigin, const QString &owner);

    // What the sign-in state works with. Any of them may be missing (tests): without
    // preferences nothing is remembered, without a credential store no token is kept.
    struct Collaborators
    {
        Preferences *prefs = nullptr;
        CredentialStore *credentials = nullptr;
        ApiService *api = nullptr;
        // Turns the server's relative avatar paths into addresses; none leaves them as given.
        std::optional<ServerConfig> server;
        // Drops what was cached for the signed-in user; called at sign-out.
        std::function<void()> clearUserCaches;
    };

    explicit AuthProvider(Collaborators collaborators, QObject *parent = nullptr);
    ~AuthProvider() override;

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

    // Resolves once the saved state has been read (at once when it already has).
    QCoro::Task<> restored();

    // Sign in; failures (ApiException and the like) propagate and change nothing.
    QCoro::Task<bool> login(const QString &identifier, const QString &password);
    QCoro::Task<bool> registerUser(const QString &contact, const QString &displayName, const QString &password,
                                   const QString &username);
    // Reloads the profile fields of the signed-in user; never fails.
    QCoro::Task<> refreshProfile();
    // Signs out locally and on the server; never fails.
    QCoro::Task<> logout();

    Q_INVOKABLE void setUnreadNotifications(int count);
    Q_INVOKABLE void clearUnreadNotifications();

Q_SIGNALS:
    void changed();
    // After a sign-out has cleared this user's state; listeners drop what they hold of the
    // previous user (screen cache, home rows, profile counts, navigation).
    void signedOut();

private:
    QCoro::Task<> load();
    QCoro::Task<> persist();
    void applyUserMap(const QJsonObject &map);
    void clearUser();

    [[nodiscard]] QVariant userIdValue() const { return m_userId ? QVariant(m_userId.value()) : QVariant(); }
    [[nodiscard]] QString usernameText() const { return m_username.value_or(QString()); }
    [[nodiscard]] QString displayNameText() const { return m_displayName.value_or(QString()); }
    [[nodiscard]] QString avatarText() const { return avatar().value_or(QString()); }
    [[nodiscard]] QString bioText() const { return m_bio.value_or(QString()); }

    Preferences *prefs() const { return m_with.prefs; }
    CredentialStore *credentials() const { return m_with.credentials; }
    ApiService *api() const { return m_with.api; }

    Collaborators m_with;
    std::optional<qint64> m_userId;
    std::optional<QString> m_username;
    std::optional<QString> m_displayName;
    std::optional<QString> m_token;
    bool m_isVerified = false;
    std::optional<QString> m_avatar;
    std::optional<QString> m_bio;
    bool m_isRestored = false;
    int m_unread = 0;
};
