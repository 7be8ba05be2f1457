#include "auth_provider.h"

#include "foundation/credential_store.h"
#include "foundation/json_read.h"
#include "foundation/preferences.h"
#include "foundation/secret_file.h"
#include "remembered_login.h"

#include "data/api/api_service.h"

#include <QCoroSignal>
#include <QJsonValue>

Q_LOGGING_CATEGORY(lcAuth, "nivra.auth")

namespace {

std::optional<QString> textOf(const QJsonObject &map, const QString &key)
{
    const QJsonValue v = map.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (const std::optional<qint64> whole = JsonRead::integerFrom(d))
            return QString::number(*whole);
        return QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

bool flagOf(const QJsonValue &v)
{
    return (v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1.0);
}

} // namespace

AuthProvider::AuthProvider(Collaborators collaborators, QObject *parent)
    : UserSession(collaborators.server, parent)
    , m_with(std::move(collaborators))
{
    QCoro::connect(load(), this, [] {});
}

AuthProvider::~AuthProvider() = default;

QCoro::Task<> AuthProvider::restored()
{
    QPointer<AuthProvider> self(this);
    while (self && !self->m_isRestored)
        co_await qCoro(this, &AuthProvider::changed);
}

QCoro::Task<> AuthProvider::load()
{
    QPointer<AuthProvider> self(this);
    // The gate waits for isRestored, so every path below ends by setting it.
    try {
        if (Preferences *p = prefs()) {
            m_userId = p->getInt(kUserIdKey);
            m_username = p->getString(kUsernameKey);
            m_displayName = p->getString(kDisplayNameKey);
            m_isVerified = p->getBool(kIsVerifiedKey).value_or(false);
            m_avatar = p->getString(kAvatarKey);
            m_bio = p->getString(kBioKey);
        }

        CredentialStore *store = credentials();
        // A password that an older installation kept in plain text leaves the preference
        // store at the first start, not only when the login form is next shown.
        co_await RememberedLogin::migrateLegacyPassword(prefs(), store, serverOrigin());
        if (!self)
            co_return;
        std::optional<QString> legacyToken;
        if (Preferences *p = prefs()) {
            legacyToken = p->getString(kLegacyTokenKey);
            // The plain-text copy goes whatever happens to the move below.
            if (p->contains(kLegacyTokenKey)) {
                p->remove(kLegacyTokenKey);
                p->flush();
            }
        }

        SecretFile file(m_with.tokenFile);
        if (m_userId) {
            const QString secret = tokenSecret(serverOrigin(), *m_userId);
            auto storeAnswer = CredentialStore::Result::Unavailable;
            if (store) {
                auto [result, stored] = co_await store->read(secret);
                if (!self)
                    co_return;
                storeAnswer = result;
                if (result == CredentialStore::Result::Ok && !stored.isEmpty())
                    m_token = stored;
            }
            if (store && storeAnswer == CredentialStore::Result::Unavailable)
                noteStoreMissing();
            // Kept in the file while there was no store; the store, when it is there now, takes
            // it over and the file goes.
            bool fromFile = false;
            if (!m_token) {
                m_token = file.read(secret);
                fromFile = m_token.has_value();
            }
            // The plain-text token sat in this folder's own preferences, so it is this user's.
            bool fromLegacy = false;
            if (!m_token && legacyToken && !legacyToken->isEmpty()) {
                m_token = legacyToken;
                fromLegacy = true;
            }
            if (m_token && (fromFile || fromLegacy) && store
                && storeAnswer != CredentialStore::Result::Unavailable) {
                const auto moved = co_await store->write(secret, *m_token);
                if (!self)
                    co_return;
                if (moved == CredentialStore::Result::Ok) {
                    if (fromFile)
                        qCInfo(lcAuth) << "the credential store is available again: the session token moved into it from its file";
                    file.remove();
                } else if (moved == CredentialStore::Result::Unavailable) {
                    noteStoreMissing();
                } else if (fromLegacy) {
                    qCInfo(lcAuth) << "the session token could not be moved to the credential store; kept for this run";
                }
            }
            if (m_token && fromLegacy && signInKeptInFile())
                file.write(secret, *m_token);
            // A copy left behind by an earlier run (the store was back, the removal failed).
            if (m_token && !fromFile && !signInKeptInFile())
                file.remove();
            if (!m_token) {
                // Whatever the store answered (nothing there because the token was kept for
                // one run only, no store now, a failure): a session without a token would
                // open the shell and have every request refused, so sign in again.
                qCInfo(lcAuth) << "saved session has no readable token; signing in again is needed";
                clearUser();
                if (Preferences *p = prefs())
                    p->removeAll({kUserIdKey, kUsernameKey, kDisplayNameKey, kIsVerifiedKey, kAvatarKey, kBioKey});
            }
        } else if (store && !m_with.tokenFile.isEmpty()) {
            // Nobody signed in: the login screen says before the sign-in where it will be kept.
            const auto available = co_await store->availability();
            if (!self)
                co_return;
            if (available == CredentialStore::Result::Unavailable)
                noteStoreMissing();
        }
        if (m_token && api())
            api()->setToken(m_token);
    } catch (const std::exception &e) {
        qCWarning(lcAuth) << "restoring the sign-in state failed:" << e.what();
    } catch (...) {
        qCWarning(lcAuth) << "restoring the sign-in state failed";
    }
    if (!self)
        co_return;
    m_isRestored = true;
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::persist()
{
    QPointer<AuthProvider> self(this);
    if (Preferences *p = prefs()) {
        auto putText = [p](const QString &key, const std::optional<QString> &value) {
            // A field the server no longer sends is dropped, not kept from before.
            if (value)
                p->setString(key, *value);
            else
                p->remove(key);
        };
        if (m_userId)
            p->setInt(kUserIdKey, *m_userId);
        else
            p->remove(kUserIdKey);
        putText(kUsernameKey, m_username);
        putText(kDisplayNameKey, m_displayName);
        p->setBool(kIsVerifiedKey, m_isVerified);
        putText(kAvatarKey, m_avatar);
        putText(kBioKey, m_bio);
    }
    CredentialStore *store = credentials();
    // A token that names no user cannot be filed; the restore would not take it back anyway.
    if (store && m_userId) {
        const QString secret = tokenSecret(serverOrigin(), *m_userId);
        const std::optional<QString> token = m_token;
        const auto result = token ? co_await store->write(secret, *token) : co_await store->remove(secret);
        if (!self)
            co_return;
        SecretFile file(m_with.tokenFile);
        if (result == CredentialStore::Result::Ok) {
            // A store that has come back during the run holds the token from now on.
            m_storeMissing = false;
            file.remove();
            co_await store->remove(kLegacyTokenSecret);
        } else if (!token) {
            file.remove();
        } else if (result == CredentialStore::Result::Unavailable && !m_with.tokenFile.isEmpty()) {
            noteStoreMissing();
            if (!file.write(secret, *token))
                qCInfo(lcAuth) << "the session token file could not be written; the token is kept for this run only";
        } else {
            // Not a failed sign-in: the user is signed in for this run and signs in again later.
            // A store that is there but refuses gets no file in its place.
            qCInfo(lcAuth) << "the session token is kept for this run only (credential store result"
                           << static_cast<int>(result) << ")";
        }
    }
}

void AuthProvider::noteStoreMissing()
{
    if (m_with.tokenFile.isEmpty())
        return;
    const bool was = signInKeptInFile();
    m_storeMissing = true;
    if (!m_storeMissingLogged) {
        m_storeMissingLogged = true;
        qCInfo(lcAuth) << "no credential store is available on this system: the sign-in is kept in a file "
                          "readable by this user only, in the app's data folder";
    }
    if (!was && m_isRestored)
        Q_EMIT changed();
}

bool AuthProvider::takeFileNotice()
{
    if (!signInKeptInFile() || m_fileNoticeTaken)
        return false;
    m_fileNoticeTaken = true;
    return true;
}

void AuthProvider::applyUserMap(const QJsonObject &map)
{
    const QJsonValue id = map.value(QStringLiteral("id"));
    if (id.isDouble()) {
        m_userId = JsonRead::integerFrom(id.toDouble());
    } else {
        bool ok = false;
        const QString text = id.isUndefined() || id.isNull() ? QStringLiteral("0") : textOf(map, QStringLiteral("id")).value_or(QString());
        const qint64 n = text.toLongLong(&ok);
        m_userId = ok ? std::optional<qint64>(n) : std::nullopt;
    }
    m_username = textOf(map, QStringLiteral("username"));
    m_displayName = textOf(map, QStringLiteral("display_name"));
    if (!m_displayName)
        m_displayName = textOf(map, QStringLiteral("displayName"));
    m_token = textOf(map, QStringLiteral("token"));
    if (m_token && m_token->isEmpty())
        m_token.reset();
    m_isVerified = flagOf(map.value(QStringLiteral("is_verified")));
    m_avatar = textOf(map, QStringLiteral("avatar"));
    m_bio = textOf(map, QStringLiteral("bio"));
    if (m_token && api())
        api()->setToken(m_token);
}

void AuthProvider::clearUser()
{
    m_signInIdentifier.clear();
    m_userId.reset();
    m_username.reset();
    m_displayName.reset();
    m_token.reset();
    m_avatar.reset();
    m_bio.reset();
    m_isVerified = false;
}

QCoro::Task<bool> AuthProvider::login(const QString &identifier, const QString &password)
{
    QPointer<AuthProvider> self(this);
    const QJsonObject map = co_await api()->login(identifier, password);
    if (!self)
        co_return true;
    applyUserMap(map);
    m_signInIdentifier = identifier.trimmed();
    co_await persist();
    if (!self)
        co_return true;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<bool> AuthProvider::registerUser(const QString &contact, const QString &displayName,
                                             const QString &password, const QString &username)
{
    QPointer<AuthProvider> self(this);
    const QJsonObject map = co_await api()->registerUser(username, displayName, contact, password);
    if (!self)
        co_return true;
    applyUserMap(map);
    m_signInIdentifier.clear();
    co_await persist();
    if (!self)
        co_return true;
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<> AuthProvider::refreshProfile()
{
    QPointer<AuthProvider> self(this);
    if (!m_userId)
        co_return;
    try {
        const qint64 id = *m_userId;
        const QJsonObject map = co_await api()->getProfile(id);
        // A sign-out or another user while the request ran: the answer is not ours.
        if (!self || self->m_userId != id)
            co_return;
        if (auto v = textOf(map, QStringLiteral("display_name")))
            m_displayName = v;
        if (auto v = textOf(map, QStringLiteral("username")))
            m_username = v;
        m_avatar = textOf(map, QStringLiteral("avatar"));
        m_bio = textOf(map, QStringLiteral("bio"));
        m_isVerified = flagOf(map.value(QStringLiteral("is_verified")));
        co_await persist();
        if (!self)
            co_return;
        Q_EMIT changed();
    } catch (...) {
        qCInfo(lcAuth) << "profile refresh failed";
    }
}

QCoro::Task<> AuthProvider::passwordChanged(QString newPassword)
{
    Preferences *p = prefs();
    CredentialStore *store = credentials();
    if (!p || !store || !p->getBool(RememberedLogin::kRememberKey).value_or(false))
        co_return;
    const QString remembered = p->getString(RememberedLogin::kIdentifierKey).value_or(QString());
    if (remembered.isEmpty())
        co_return;
    const auto same = [&remembered](const QString &other) {
        return !other.isEmpty() && remembered.trimmed().compare(other.trimmed(), Qt::CaseInsensitive) == 0;
    };
    if (!same(m_username.value_or(QString())) && !same(m_signInIdentifier))
        co_return;
    const QString secret = RememberedLogin::passwordSecret(serverOrigin(), remembered);
    if (co_await store->write(secret, newPassword) != CredentialStore::Result::Ok) {
        qCInfo(lcAuth) << "remembered password could not follow the change; removed";
        co_await store->remove(secret);
    }
}

QCoro::Task<> AuthProvider::accountDeleted()
{
    Preferences *p = prefs();
    if (!p)
        co_return;
    const QString remembered = p->getString(RememberedLogin::kIdentifierKey).value_or(QString());
    p->remove(RememberedLogin::kIdentifierKey);
    p->remove(RememberedLogin::kRememberKey);
    if (CredentialStore *store = credentials())
        co_await RememberedLogin::forgetPasswords(store, serverOrigin(), QStringList(remembered));
}

QCoro::Task<> AuthProvider::logout()
{
    QPointer<AuthProvider> self(this);
    const std::optional<qint64> leaving = m_userId;
    const std::optional<QString> token = m_token ? m_token : (api() ? api()->token() : std::nullopt);
    // Everything local first, without waiting for anything: the next screen comes at once.
    if (api())
        api()->clearToken();
    clearUser();
    if (Preferences *p = prefs())
        p->removeAll({kUserIdKey, kLegacyTokenKey, kUsernameKey, kDisplayNameKey, kIsVerifiedKey, kAvatarKey, kBioKey});
    SecretFile(m_with.tokenFile).remove();
    // The next user never sees the screens or the counts cached for this one.
    if (m_with.clearUserCaches)
        m_with.clearUserCaches();
    Q_EMIT signedOut();
    Q_EMIT changed();

    // Behind the next screen: the stored token goes, and the server ends the session within
    // its own time limit. Both run at once; neither waits for the other.
    QCoro::Task<> server = tellServer(token.value_or(QString()));
    CredentialStore *store = credentials();
    if (store && leaving) {
        const QString secret = tokenSecret(serverOrigin(), *leaving);
        const auto result = co_await store->remove(secret);
        if (!self) {
            co_await std::move(server);
            co_return;
        }
        if (result != CredentialStore::Result::Ok)
            qCInfo(lcAuth) << "the session token could not be removed from the credential store";
        else
            co_await store->remove(kLegacyTokenSecret);
    }
    co_await std::move(server);
}

QCoro::Task<> AuthProvider::tellServer(QString token)
{
    QPointer<ApiService> client = api();
    const qint64 timeoutMs = m_with.serverLogoutTimeoutMs;
    if (!client || token.isEmpty())
        co_return;
    co_await client->logoutSession(token, timeoutMs);
}

QString AuthProvider::tokenSecret(const QString &serverOrigin, qint64 userId)
{
    return secretName(kLegacyTokenSecret, serverOrigin, QString::number(userId));
}

QString AuthProvider::secretName(const QString &kind, const QString &serverOrigin, const QString &owner)
{
    return kind + QLatin1Char('|') + serverOrigin.toLower() + QLatin1Char('|') + owner;
}
