#pragma once

// The credential store of the journeys that restart or sign out: the system's own (GNOME
// Keyring in a private D-Bus session, see tests/support/run-with-keyring.sh) when the test
// runs under it, else one in memory that the test keeps across the app's restarts.
#include "foundation/credential_store.h"
#include "platform/keychain_credential_store.h"

#include <QProcessEnvironment>

#include <memory>

namespace nivra::test::journey {

inline bool underTestKeyring()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("NIVRA_JOURNEY_KEYRING")) == QLatin1String("1")
           && QProcessEnvironment::systemEnvironment().contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
}

inline std::unique_ptr<CredentialStore> journeyCredentials()
{
    if (underTestKeyring())
        return std::make_unique<KeychainCredentialStore>(QStringLiteral("NivraJourney"));
    return std::make_unique<MemoryCredentialStore>(true);
}

} // namespace nivra::test::journey
