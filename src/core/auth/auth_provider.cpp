/*
 * Takes the sign-in state from whether a session token is saved.
 */
#include "auth_provider.h"

#include "core/services/app_services.h"
#include "core/utils/preferences.h"

AuthProvider::AuthProvider(AppServices *services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    // Emits changed() before anyone can connect, so creators must read the properties.
    restore();
}

void AuthProvider::restore()
{
    auto *prefs = m_services ? m_services->preferences() : nullptr;
    m_signedIn = prefs && !prefs->string(QStringLiteral("nivra_session_token")).isEmpty();
    m_restoring = false;
    Q_EMIT changed();
}
