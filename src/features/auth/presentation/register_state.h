/*
 * Declares the state object behind the sign-up form that QML binds to. Setters take what the user
 * types, while colours, labels and the match flags are worked out on read from the stored status,
 * strength and passwords. Every property except the gate shares the one signal formChanged, so a
 * single emit makes QML read them all again, and a change without that emit stays unseen. The
 * clock and the availability question can be passed in through the second constructor.
 */
#pragma once

#include "presentation/shell/screen_state.h"
#include <QColor>
#include <QJsonObject>
#include "auth_gate_state.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <functional>


class AuthProvider;
class Clock;
class ClockTimer;

// The sign-up form: user name (checked with the server while the user types), display name,
// phone or e-mail, and a password typed twice with a strength meter. The button works only
// when every field is filled, the passwords match and the user name is available.
class RegisterState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY formChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY formChanged)
    Q_PROPERTY(QString contact READ contact WRITE setContact NOTIFY formChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY formChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY formChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY formChanged)
    Q_PROPERTY(bool confirmHidden READ confirmHidden NOTIFY formChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY formChanged)
    Q_PROPERTY(QString usernameStatus READ usernameStatus NOTIFY formChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY formChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY formChanged)
    Q_PROPERTY(int statusGlyph READ statusGlyph NOTIFY formChanged)
    Q_PROPERTY(int strength READ strength NOTIFY formChanged)
    Q_PROPERTY(QString strengthLabel READ strengthLabel NOTIFY formChanged)
    Q_PROPERTY(QColor strengthColor READ strengthColor NOTIFY formChanged)
    Q_PROPERTY(bool showMatchRow READ showMatchRow NOTIFY formChanged)
    Q_PROPERTY(bool passwordsMatch READ passwordsMatch NOTIFY formChanged)
    Q_PROPERTY(bool canRegister READ canRegister NOTIFY formChanged)
    Q_PROPERTY(AuthGateState *gate READ gate WRITE setGate NOTIFY gateChanged)

public:
    static constexpr qint64 kCheckDelayMs = 600;

    // The availability question: the answer map carries `available`.
    using UsernameChecker = std::function<QCoro::Task<QJsonObject>(const QString &)>;

    // QML creates the object through this constructor, since the engine can supply nothing but a
    // parent.
    explicit RegisterState(QObject *parent = nullptr);
    RegisterState(AuthProvider *auth, Clock *clock, UsernameChecker checker, QObject *parent = nullptr);
    ~RegisterState() override;

    // 0 to 3: 1 from 6 characters, 2 from 8 with a letter, 3 from 8 with upper, lower and digit.
    static int strengthOf(const QString &password);
    static QString strengthLabelOf(int strength);
    static QColor strengthColorOf(int strength);
    static QColor statusColorOf(const QString &status);

    [[nodiscard]] QString username() const { return m_username; }
    void setUsername(const QString &text);
    [[nodiscard]] QString displayName() const { return m_displayName; }
    void setDisplayName(const QString &text);
    [[nodiscard]] QString contact() const { return m_contact; }
    void setContact(const QString &text);
    [[nodiscard]] QString password() const { return m_password; }
    void setPassword(const QString &text);
    [[nodiscard]] QString confirmPassword() const { return m_confirm; }
    void setConfirmPassword(const QString &text);
    [[nodiscard]] bool passwordHidden() const { return m_passwordHidden; }
    [[nodiscard]] bool confirmHidden() const { return m_confirmHidden; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString usernameStatus() const { return m_status; }
    [[nodiscard]] QString statusMessage() const { return m_statusMessage; }
    [[nodiscard]] QColor statusColor() const { return statusColorOf(m_status); }
    // The status is compared exactly, so every other value, the initial empty one included, gives
    // the second glyph.
    [[nodiscard]] int statusGlyph() const { return m_status == QLatin1String("available") ? 0xE3D8 : 0xE576; }
    [[nodiscard]] int strength() const { return m_strength; }
    [[nodiscard]] QString strengthLabel() const { return strengthLabelOf(m_strength); }
    [[nodiscard]] QColor strengthColor() const { return strengthColorOf(m_strength); }
    // Keeps the match row hidden until something is typed in the second field; otherwise an
    // untouched form would already report a match.
    [[nodiscard]] bool showMatchRow() const { return !m_confirm.isEmpty(); }
    // An exact, case-sensitive comparison. Two empty fields count as equal, so this alone does not
    // show that a password was entered.
    [[nodiscard]] bool passwordsMatch() const { return m_password == m_confirm; }
    [[nodiscard]] bool canRegister() const;
    // Null before a gate is set and again after the gate is destroyed, because the member is a
    // QPointer.
    [[nodiscard]] AuthGateState *gate() const { return m_gate; }
    void setGate(AuthGateState *gate);

    // Availability requests sent so far (tests).
    [[nodiscard]] int checksSent() const { return m_checksSent; }

    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void toggleConfirmHidden();
    Q_INVOKABLE void registerAccount();
    Q_INVOKABLE void backToLogin();
    // Returns a task that C++ callers can await; it is not invokable, so QML has registerAccount()
    // instead.
    QCoro::Task<> registerTask();

    void componentComplete() override;
    void started() override;

Q_SIGNALS:
    void formChanged();
    void gateChanged();
    void registered();
    void failed(const QString &message);

private:
    void onUsernameChanged();
    // Both arguments are taken by value: the coroutine keeps its own copies across a suspension,
    // while m_username and m_generation may move on.
    QCoro::Task<> checkUsername(QString name, quint64 generation);
    void setStatus(const QString &status, const QString &message);
    void ensureTimer();

    QPointer<AuthProvider> m_auth;
    // A plain pointer, not cleared when the clock is destroyed, so the clock has to live as long
    // as it is used here.
    Clock *m_clock = nullptr;
    UsernameChecker m_checker;
    QPointer<AuthGateState> m_gate;
    ClockTimer *m_checkTimer = nullptr;
    quint64 m_generation = 0;
    int m_checksSent = 0;

    QString m_username;
    QString m_displayName;
    QString m_contact;
    QString m_password;
    QString m_confirm;
    bool m_passwordHidden = true;
    bool m_confirmHidden = true;
    bool m_loading = false;
    QString m_status;
    QString m_statusMessage;
    // The strength getters read this stored number and not the password, so it has to be updated
    // together with m_password or the meter goes stale. The initial 0 fits the empty password.
    int m_strength = 0;
};
