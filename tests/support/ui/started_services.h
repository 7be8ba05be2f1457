#pragma once

#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "features/auth/presentation/login_state.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/feature_wiring.h"

#include <QCoroTask>

#include <memory>

namespace nivra::test {

// One start of the app without a window: its services over a data folder and a credential
// store that outlive it, with the session restored as at start-up.
struct StartedServices
{
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AuthProvider> auth;
    NavigationProvider navigation;

    StartedServices(const QString &root, CredentialStore *credentials,
                    const ServerConfig &server = ServerConfig::fromEnvironment())
    {
        AppServices::Options o;
        o.paths = AppPaths::under(root);
        o.server = server;
        o.credentialStore = credentials;
        services = std::make_unique<AppServices>(o);
        auth = FeatureWiring::makeAuthProvider(services.get());
        QCoro::waitFor(auth->restored());
    }
    Preferences *prefs() const { return services->preferences(); }
    ApiService *api() const { return services->api(); }
    QString origin() const { return services->server().origin(); }
    // The credential-store entry of this server's user: "session_token|<origin>|<user id>".
    QString tokenSecret(qint64 userId) const { return QStringLiteral("session_token|%1|%2").arg(origin()).arg(userId); }
    // The entry of a remembered password: "saved_password|<origin>|<identifier>".
    QString passwordSecret(const QString &identifier) const
    {
        return QStringLiteral("saved_password|%1|%2").arg(origin(), identifier);
    }
    std::unique_ptr<LoginState> loginForm()
    {
        return std::make_unique<LoginState>(auth.get(), prefs(), services->credentialStore(), &navigation);
    }
    // The form as the login screen starts it: the store's notice picked up, the saved login read.
    std::unique_ptr<LoginState> startedLoginForm()
    {
        auto form = loginForm();
        form->start();
        return form;
    }
    // Signs in through the form, remembering the login; gives the token.
    QString signIn(const QString &identifier = QStringLiteral("demo"),
                   const QString &password = QStringLiteral("nivra-demo-2024"))
    {
        auto form = loginForm();
        form->setIdentifier(identifier);
        form->setPassword(password);
        QCoro::waitFor(form->loginTask());
        return api()->token().value_or(QString());
    }
};

} // namespace nivra::test
