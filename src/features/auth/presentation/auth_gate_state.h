#pragma once

#include "presentation/shell/screen_state.h"
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <functional>

class AppBootstrap;
class AuthProvider;
class Clock;
class ClockTimer;
class Preferences;

// The sign-in gate: decides which view fills the window (splash, onboarding, signed-in shell,
// register, login, or the offline downloads reached from the splash's error state), keeps the
// splash up for at least 2 s and, on an installation whose home data never loaded, until the
// first load has data, and starts the home data load for a signed-in user.
//
// The 2 s count from the later of the gate's start and the window's first frame: a window that
// takes long to appear still shows the splash for its 2 s. In QML the gate follows the window's
// lifecycle (AppLifecycle, told of the first frame by start-up); a gate built in C++ is told
// with setWindowShown(), and one that nobody tells about a window counts from its start.
//
// In QML it takes the root view's state objects when it is completed; tests construct it
// with their own and call start().
class AuthGateState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool splashShowsError READ splashShowsError NOTIFY viewChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY viewChanged)
    // Whether the window has put its first frame on the screen. Only its change to true counts.
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)

public:
    enum class View { Splash, Onboarding, Shell, Register, Login, OfflineDownloads };
    Q_ENUM(View)

    // The splash's least time on screen, unless the app's services say otherwise.
    static constexpr qint64 kMinSplashMs = 2000;
    static inline const QString kSeenOnboardingKey = QStringLiteral("nivra_seen_onboarding");

    // Everything the decision depends on.
    struct Inputs
    {
        bool isRestored = false;
        bool signedIn = false;
        bool hasData = false;
        bool isLoaded = false;
        bool wasEverLoaded = false;
        bool hasFatalError = false;
        bool minSplashElapsed = false;
        bool updateCheckDone = false;
        bool showOnboarding = false;
        bool showRegister = false;
        bool showOfflineDownloads = false;
    };
    static View decide(const Inputs &in);
    // The splash shows its error state only once the minimum time has passed.
    static bool errorShown(const Inputs &in) { return in.hasFatalError && in.minSplashElapsed; }

    explicit AuthGateState(QObject *parent = nullptr);
    AuthGateState(AuthProvider *auth, AppBootstrap *bootstrap, Preferences *prefs, Clock *clock,
                  QObject *parent = nullptr);
    ~AuthGateState() override;

    // Called with the user id whenever a signed-in user is known (the profile statistics).
    void setProfileStatsPreloader(std::function<void(qint64)> preloader) { m_statsPreloader = std::move(preloader); }

    [[nodiscard]] View view() const { return m_view; }
    [[nodiscard]] bool splashShowsError() const { return m_splashError; }
    [[nodiscard]] QString errorMessage() const { return m_errorMessage; }
    [[nodiscard]] bool windowShown() const { return m_windowShown; }
    // False before start() holds the splash's count until it turns true.
    void setWindowShown(bool shown);
    [[nodiscard]] Inputs inputs() const;

    Q_INVOKABLE void onOnboardingDone();
    Q_INVOKABLE void onLoginSuccess();
    Q_INVOKABLE void onRegisterSuccess();
    Q_INVOKABLE void goToRegister();
    Q_INVOKABLE void backToLogin();
    Q_INVOKABLE void openDownloads();
    Q_INVOKABLE void closeDownloads();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void clearCacheAndRetry();

    void componentComplete() override;
    void started() override;

Q_SIGNALS:
    void viewChanged();
    void windowShownChanged();

private:
    QCoro::Task<> init();
    QCoro::Task<> clearCacheAndRetryTask();
    void onAuthChanged();
    void startPreloadIfNeeded();
    void startSplashCount();
    void evaluate();

    QPointer<AuthProvider> m_auth;
    QPointer<AppBootstrap> m_bootstrap;
    Preferences *m_prefs = nullptr;
    Clock *m_clock = nullptr;
    ClockTimer *m_splashTimer = nullptr;
    qint64 m_minSplashMs = kMinSplashMs;
    std::function<void(qint64)> m_statsPreloader;

    bool m_seenOnboarding = false;
    bool m_showOnboarding = false;
    bool m_showRegister = false;
    bool m_showOfflineDownloads = false;
    bool m_minSplashElapsed = false;
    bool m_windowShown = true;
    bool m_updateCheckStarted = false;
    bool m_updateCheckDone = false;

    View m_view = View::Splash;
    bool m_splashError = false;
    QString m_errorMessage;
};
