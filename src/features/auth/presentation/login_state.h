#pragma once

#include "presentation/shell/screen_state.h"
#include "auth_gate_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>


class AuthProvider;
class CredentialStore;
class NavigationProvider;
class Preferences;

// The sign-in form: one identifier (user name, phone or e-mail) and a password, with
// remember-me. The remembered identifier and the flag live in the preference store, the
// remembered password only in the operating system's credential store.
class LoginState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY formChanged)
    Q_PROPERTY(bool remember READ remember NOTIFY formChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The gate whose success and register actions the screen runs.
    Q_PROPERTY(AuthGateState *gate READ gate WRITE setGate NOTIFY gateChanged)
    // Said once a run, on a system without a credential store: the sign-in is kept in a file.
    Q_PROPERTY(QString storeNotice READ storeNotice NOTIFY storeNoticeChanged)

public:
    static const QString kFileNotice;

    explicit LoginState(QObject *parent = nullptr);
    LoginState(AuthProvider *auth, Preferences *prefs, CredentialStore *credentials, NavigationProvider *navigation,
               QObject *parent = nullptr);
    ~LoginState() override;

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &text);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &text);
    [[nodiscard]] bool passwordHidden() const { return m_passwordHidden; }
    [[nodiscard]] bool remember() const { return m_remember; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] AuthGateState *gate() const { return m_gate; }
    [[nodiscard]] QString storeNotice() const { return m_storeNotice; }
    void setGate(AuthGateState *gate);

    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void toggleRemember();
    // The sign-in button. Does nothing while a sign-in runs.
    Q_INVOKABLE void login();
    // Enter in the password field: the same as the sign-in button.
    Q_INVOKABLE void submit();
    // The footer line.
    Q_INVOKABLE void goToRegister();

    // Fills the form from the stored data; run once at start.
    QCoro::Task<> loadSavedCredentials();
    // The sign-in itself; resolves when every step has run.
    QCoro::Task<> loginTask();

    void componentComplete() override;
    void started() override;

Q_SIGNALS:
    void formChanged();
    void loadingChanged();
    void gateChanged();
    void storeNoticeChanged();
    // After a successful sign-in (the gate's success action has run by then).
    void loggedIn();
    // After a failed sign-in, with the sentence the error toast shows.
    void failed(const QString &message);

private:
    void setLoading(bool loading);
    void pickUpStoreNotice();
    [[nodiscard]] QString serverOrigin() const;

    QPointer<AuthProvider> m_auth;
    Preferences *m_prefs = nullptr;
    CredentialStore *m_credentials = nullptr;
    QPointer<NavigationProvider> m_navigation;
    QPointer<AuthGateState> m_gate;

    QString m_identifier;
    QString m_password;
    bool m_passwordHidden = true;
    bool m_remember = true;
    bool m_loading = false;
    QString m_storeNotice;
};
