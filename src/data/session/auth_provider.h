#pragma once

#include "data/api/server_config.h"
#include "data/session/user_session.h"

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

// Signs the user in and out and keeps the signed-in session (UserSession) up to date.
// Creation starts the restore of the saved state.
//
// The non-secret fields live in the preference store; the session token lives in the
// operating system's credential store. On a system that has no credential store at all, the
// token is kept in a file of its own in the data folder, readable by its owner only, and the
// user is told so once (the login screen and the log); a store that appears later takes the
// token over at the next start and the file goes. A store that is there but fails (access
// denied, locked) gets no file: the token then lives in memory for this run only. A restored
// user whose token cannot be read back is signed out, never left signed in without one.
//
// The credential store is shared by every data folder and every server this user account
// talks to, so the token entry is named by the server origin and the user id; the file is
// this folder's own and names the entry it holds.
//
// A sign-out is local at once: the session is cleared and `signedOut` goes out before the
// stored token is removed and before the server hears of it. The server's sign-out runs
// behind, bounded by its own time limit, and never holds up the next screen.
class AuthProvider : public UserSession
{
    Q_OBJECT
    // This system has no credential store, so a sign-in is kept in a file.
    Q_PROPERTY(bool signInKeptInFile READ signInKeptInFile NOTIFY changed)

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
        // The file that keeps the token when the system has no credential store; empty: none
        // (the token then lives for one run only).
        QString tokenFile;
        // The longest the server's sign-out may take before it is given up.
        qint64 serverLogoutTimeoutMs = kServerLogoutTimeoutMs;
    };

    // The server hears of a sign-out within this, or not at all: the local sign-out is done by
    // then and a stalled request must not outlive it by much.
    static constexpr qint64 kServerLogoutTimeoutMs = 5000;

    explicit AuthProvider(Collaborators collaborators, QObject *parent = nullptr);
    ~AuthProvider() override;

    // Resolves once the saved state has been read (at once when it already has).
    QCoro::Task<> restored();

    // Sign in; failures (ApiException and the like) propagate and change nothing.
    QCoro::Task<bool> login(const QString &identifier, const QString &password);
    QCoro::Task<bool> registerUser(const QString &contact, const QString &displayName, const QString &password,
                                   const QString &username);
    // Reloads the profile fields of the signed-in user; never fails.
    QCoro::Task<> refreshProfile() override;
    // Only a remembered sign-in of this account (the user name or the identifier typed at this
    // sign-in, case-blind) follows the new password; another account's is left alone. When the
    // new one cannot be written, the stale one is removed rather than kept.
    QCoro::Task<> passwordChanged(QString newPassword) override;
    QCoro::Task<> accountDeleted() override;
    // Signs out locally at once (`signedOut` and `changed` go out before anything is awaited),
    // then removes the stored token and tells the server; resolves when both are done or the
    // server's time limit has passed. Never fails.
    QCoro::Task<> logout() override;

    // True once the credential store has been found missing (at the restore, or at a sign-in)
    // and a token file is configured: the sign-in is kept in the file.
    [[nodiscard]] bool signInKeptInFile() const { return m_storeMissing && !m_with.tokenFile.isEmpty(); }
    // The notice that the sign-in is kept in a file, once per run: true the first time it is
    // asked for while signInKeptInFile() holds, false after.
    bool takeFileNotice();

private:
    QCoro::Task<> load();
    QCoro::Task<> persist();
    QCoro::Task<> tellServer(QString token);
    void applyUserMap(const QJsonObject &map);
    void clearUser();
    // The credential store answered Unavailable: remembered for the notice and logged once.
    void noteStoreMissing();

    Preferences *prefs() const { return m_with.prefs; }
    CredentialStore *credentials() const { return m_with.credentials; }
    ApiService *api() const { return m_with.api; }

    Collaborators m_with;
    bool m_storeMissing = false;
    bool m_storeMissingLogged = false;
    bool m_fileNoticeTaken = false;
    // What the user typed to sign in during this run (empty after a restore or a registration).
    QString m_signInIdentifier;
};
