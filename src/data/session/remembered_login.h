#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class CredentialStore;
class Preferences;

// The remembered login of the sign-in form: identifier and flag in the preference store, the
// password only in the credential store.
//
// The credential store is shared by every data folder of this user account, so the password
// entry is named by the server origin and the remembered identifier: the form knows both
// before anyone has signed in, and two folders or two servers never fill in each other's
// password.
namespace RememberedLogin {

inline const QString kIdentifierKey = QStringLiteral("nivra_saved_identifier");
inline const QString kRememberKey = QStringLiteral("nivra_saved_remember");
// Where older installations kept the password in plain text; never written again.
inline const QString kLegacyPasswordKey = QStringLiteral("nivra_saved_password");
// The one credential-store entry that older versions shared between all folders and servers.
// It may hold another folder's password, so it is never read; it is removed whenever this
// folder stores or forgets its own remembered password.
inline const QString kLegacyPasswordSecret = QStringLiteral("saved_password");

// The credential-store entry of the password remembered for `identifier` on the server at
// `serverOrigin`.
QString passwordSecret(const QString &serverOrigin, const QString &identifier);

// Stores the remembered password of `identifier` and drops the shared entry of older versions.
QCoro::Task<> storePassword(CredentialStore *store, const QString &serverOrigin, const QString &identifier,
                            const QString &password);
// Removes the remembered password of each identifier given (empty ones are skipped) and the
// shared entry of older versions.
QCoro::Task<> forgetPasswords(CredentialStore *store, const QString &serverOrigin, const QStringList &identifiers);

// Moves a password left in the preference store by an older installation into the credential
// store, under the remembered identifier of this folder. The plain-text key is removed whether
// or not the move succeeds, so the password is never kept in the clear. Gives the moved
// password, or none when there was nothing to move (or no identifier to keep it under).
QCoro::Task<std::optional<QString>> migrateLegacyPassword(Preferences *prefs, CredentialStore *store,
                                                          const QString &serverOrigin);

} // namespace RememberedLogin
