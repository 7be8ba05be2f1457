/*
 * Writes, removes and migrates the sign-in form's password; a failed store write is only logged,
 * never reported to the caller. The per-identifier entry names come from passwordSecret, so
 * storing and forgetting meet on one entry only when given the same origin and identifier.
 * migrateLegacyPassword clears the old preference key first and then goes through storePassword.
 */
#include "remembered_login.h"

#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "auth_provider.h"

#include <QStringList>

namespace RememberedLogin {

QString passwordSecret(const QString &serverOrigin, const QString &identifier)
{
    return AuthProvider::secretName(kLegacyPasswordSecret, serverOrigin, identifier);
}

QCoro::Task<> storePassword(CredentialStore *store, const QString &serverOrigin, const QString &identifier,
                            const QString &password)
{
    if (!store || identifier.isEmpty())
        co_return;
    const auto result = co_await store->write(passwordSecret(serverOrigin, identifier), password);
    if (result != CredentialStore::Result::Ok) {
        qCInfo(lcAuth) << "the remembered password could not be stored; it is not remembered";
        co_return;
    }
    // Reached only after a successful write, so a refused one leaves the shared entry in place.
    co_await store->remove(kLegacyPasswordSecret);
}

// The reference arguments are read again after each co_await, so the caller keeps them alive until
// the task ends.
QCoro::Task<> forgetPasswords(CredentialStore *store, const QString &serverOrigin, const QStringList &identifiers)
{
    if (!store)
        co_return;
    QStringList done;
    for (const QString &identifier : identifiers) {
        if (identifier.isEmpty() || done.contains(identifier))
            continue;
        done.append(identifier);
        co_await store->remove(passwordSecret(serverOrigin, identifier));
    }
    co_await store->remove(kLegacyPasswordSecret);
}

QCoro::Task<std::optional<QString>> migrateLegacyPassword(Preferences *prefs, CredentialStore *store,
                                                          const QString &serverOrigin)
{
    if (!prefs || !prefs->contains(kLegacyPasswordKey))
        co_return std::nullopt;
    const std::optional<QString> legacy = prefs->getString(kLegacyPasswordKey);
    const QString identifier = prefs->string(kIdentifierKey);
    // Removal and flush come before the first co_await, so a slow or failing store cannot delay
    // them.
    prefs->remove(kLegacyPasswordKey);
    prefs->flush();
    // Without a remembered identifier the form would never fill the password in.
    if (!legacy || legacy->isEmpty() || identifier.isEmpty())
        co_return std::nullopt;
    co_await storePassword(store, serverOrigin, identifier, *legacy);
    // Handed back even when storePassword could not store it.
    co_return legacy;
}

} // namespace RememberedLogin
