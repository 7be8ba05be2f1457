#include "login_state.h"

#include "data/session/auth_provider.h"
#include "data/session/remembered_login.h"
#include "foundation/credential_store.h"
#include "foundation/preferences.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "auth_failure.h"
#include "auth_gate_state.h"

using namespace RememberedLogin;

const QString LoginState::kFileNotice = QStringLiteral(
    "ورود شما در یک فایل نگه داشته می\u200cشود، چون نگهدارندهٔ امن گذرواژه در این سیستم در دسترس نیست");

LoginState::LoginState(QObject *parent)
    : ScreenState(parent)
{
}

LoginState::LoginState(AuthProvider *auth, Preferences *prefs, CredentialStore *credentials,
                       NavigationProvider *navigation, QObject *parent)
    : ScreenState(parent)
    , m_auth(auth)
    , m_prefs(prefs)
    , m_credentials(credentials)
    , m_navigation(navigation)
{
}

LoginState::~LoginState() = default;

void LoginState::componentComplete()
{
    start();
}

void LoginState::started()
{
    const ScreenContext &ctx = screenContext();
    if (!m_auth)
        m_auth = qobject_cast<AuthProvider *>(ctx.session());
    if (!m_navigation)
        m_navigation = ctx.navigation();
    if (AppServices *services = ctx.services) {
        m_prefs = services->preferences();
        m_credentials = services->credentialStore();
    }
    if (m_auth)
        connect(m_auth, &AuthProvider::changed, this, &LoginState::pickUpStoreNotice);
    pickUpStoreNotice();
    QCoro::connect(loadSavedCredentials(), this, [] {});
}

void LoginState::pickUpStoreNotice()
{
    // The provider hands the notice out once a run, so a later login screen stays quiet.
    if (!m_storeNotice.isEmpty() || !m_auth || !m_auth->takeFileNotice())
        return;
    m_storeNotice = kFileNotice;
    Q_EMIT storeNoticeChanged();
}

void LoginState::setIdentifier(const QString &text)
{
    if (text == m_identifier)
        return;
    m_identifier = text;
    Q_EMIT formChanged();
}

void LoginState::setPassword(const QString &text)
{
    if (text == m_password)
        return;
    m_password = text;
    Q_EMIT formChanged();
}

void LoginState::setGate(AuthGateState *gate)
{
    if (gate == m_gate)
        return;
    m_gate = gate;
    Q_EMIT gateChanged();
}

void LoginState::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    Q_EMIT formChanged();
}

void LoginState::toggleRemember()
{
    m_remember = !m_remember;
    Q_EMIT formChanged();
}

void LoginState::goToRegister()
{
    if (m_gate)
        m_gate->goToRegister();
}

void LoginState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

QString LoginState::serverOrigin() const
{
    return m_auth ? m_auth->serverOrigin() : QString();
}

QCoro::Task<> LoginState::loadSavedCredentials()
{
    QPointer<LoginState> self(this);
    Preferences *prefs = m_prefs;
    CredentialStore *store = m_credentials;
    const QString origin = serverOrigin();
    try {
        const QString identifier = prefs ? prefs->string(kIdentifierKey) : QString();
        const bool remembered = prefs ? prefs->boolean(kRememberKey) : false;
        QString password;
        // The password is filed under the identifier it was remembered with; the unnamed entry
        // of older versions may be another folder's and is not read.
        if (store && !identifier.isEmpty()) {
            auto [result, secret] = co_await store->read(passwordSecret(origin, identifier));
            if (!self)
                co_return;
            if (result == CredentialStore::Result::Ok)
                password = secret;
        }
        if (auto moved = co_await migrateLegacyPassword(prefs, store, origin)) {
            if (!self)
                co_return;
            password = *moved;
        }
        if (!self)
            co_return;
        if (remembered && !identifier.isEmpty() && !password.isEmpty()) {
            m_identifier = identifier;
            m_password = password;
            m_remember = true;
            Q_EMIT formChanged();
        }
    } catch (...) {
        // Unreadable stored data: the form simply stays empty.
    }
}

void LoginState::login()
{
    if (m_loading)
        return;
    QCoro::connect(loginTask(), this, [] {});
}

void LoginState::submit()
{
    // Enter while a sign-in runs is ignored, as the button ignores taps; empty fields send
    // nothing, as with the button.
    login();
}

QCoro::Task<> LoginState::loginTask()
{
    const QString identifier = m_identifier.trimmed();
    const QString password = m_password;
    if (identifier.isEmpty() || password.isEmpty() || m_loading)
        co_return;

    QPointer<LoginState> self(this);
    // The gate replaces this screen as soon as the sign-in is stored, so everything the later
    // steps need is taken now.
    QPointer<AuthProvider> auth = m_auth;
    Preferences *prefs = m_prefs;
    CredentialStore *store = m_credentials;
    QPointer<NavigationProvider> navigation = m_navigation;
    QPointer<AuthGateState> gate = m_gate;
    const bool remember = m_remember;
    const QString origin = serverOrigin();

    setLoading(true);
    std::exception_ptr failure;
    try {
        if (!auth)
            throw std::runtime_error("sign-in is not available");
        co_await auth->login(identifier, password);

        // Remembering is a convenience: a credential store that refuses it does not turn a
        // successful sign-in into a failed one.
        // One login is remembered per folder: the password of an identifier remembered before
        // goes when another one (or none) takes its place.
        const QString previous = prefs ? prefs->string(kIdentifierKey) : QString();
        if (remember) {
            if (prefs)
                prefs->setString(kIdentifierKey, identifier);
            co_await storePassword(store, origin, identifier, password);
            if (!previous.isEmpty() && previous != identifier)
                co_await forgetPasswords(store, origin, QStringList(previous));
            if (prefs)
                prefs->setBool(kRememberKey, true);
        } else {
            if (prefs)
                prefs->remove(kIdentifierKey);
            co_await forgetPasswords(store, origin, QStringList() << previous << identifier);
            if (prefs) {
                prefs->remove(kLegacyPasswordKey);
                prefs->setBool(kRememberKey, false);
            }
        }

        if (navigation)
            navigation->jumpToTab(0);
        if (gate)
            gate->onLoginSuccess();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = authFailureText(failure, QStringLiteral("ورود"));
        if (AppToast *toast = screenContext().toast)
            toast->error(text);
        Q_EMIT failed(text);
    } else {
        Q_EMIT loggedIn();
    }
    setLoading(false);
}
