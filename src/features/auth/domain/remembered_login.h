#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

class CredentialStore;
class Preferences;

// The remembered login of the sign-in form: identifier and flag in the preference store, the
// password only in the credential store.
namespace RememberedLogin {

inline const QString kIdentifierKey = QStringLiteral("nivra_saved_identifier");
inline const QString kRememberKey = QStringLiteral("nivra_saved_remember");
// Where older installations kept the password in plain text; never written again.
inline const QString kLegacyPasswordKey = QStringLiteral("nivra_saved_password");
// The credential-store entry of the password.
inline const QString kPasswordSecret = QStringLiteral("saved_password");

// Moves a password left in the preference store by an older installation into the credential
// store. The plain-text key is removed whether or not the move succeeds, so the password is
// never kept in the clear. Gives the moved password, or none when there was nothing to move.
QCoro::Task<std::optional<QString>> migrateLegacyPassword(Preferences *prefs, CredentialStore *store);

} // namespace RememberedLogin
