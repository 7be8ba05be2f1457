/*
 * Takes the old password out of the preferences first and only then tries to store it again.
 */
#include "remembered_login.h"

#include "auth_provider.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"

namespace RememberedLogin {

QCoro::Task<std::optional<QString>> migrateLegacyPassword(Preferences *prefs, CredentialStore *store)
{
    if (!prefs || !prefs->contains(kLegacyPasswordKey))
        co_return std::nullopt;
    const std::optional<QString> legacy = prefs->getString(kLegacyPasswordKey);
    // Removed and flushed before the wait below, so an interrupted write cannot leave the plain
    // text behind.
    prefs->remove(kLegacyPasswordKey);
    prefs->flush();
    if (!legacy || legacy->isEmpty())
        co_return std::nullopt;
    if (store) {
        const auto result = co_await store->write(kPasswordSecret, *legacy);
        if (result != CredentialStore::Result::Ok)
            qCInfo(lcAuth) << "the remembered password could not be moved to the credential store; it is not remembered";
    }
    // Returned even if storing failed.
    co_return legacy;
}

} // namespace RememberedLogin
