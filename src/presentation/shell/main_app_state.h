#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QVariantList>

#include <QCoroTask>

#include <functional>

class ApiService;
class AuthProvider;
class Clock;
class ClockTimer;
class NavigationProvider;
class WatchPartyProvider;
class QKeyEvent;

Q_DECLARE_LOGGING_CATEGORY(lcShell)

// The signed-in shell: which layout and bar show, which tab page the pager shows with its
// short shade sweep after a change, the tab choice of the bars, the unread-notification poll
// and the Escape handler. It lives exactly as long as the shell.
//
// In QML it takes the root view's state objects when it is completed; tests construct it with
// their own and call start().
class MainAppState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(NavigationProvider *navigation READ navigation NOTIFY shellChanged)
    // The width of the window the shell fills (logical pixels).
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY shellChanged)
    Q_PROPERTY(bool desktopLayout READ desktopLayout NOTIFY shellChanged)
    Q_PROPERTY(bool topBarVisible READ topBarVisible NOTIFY shellChanged)
    Q_PROPERTY(bool bottomBarVisible READ bottomBarVisible NOTIFY shellChanged)
    // False while a route is pushed: the tab pages stop their animations.
    Q_PROPERTY(bool tickersEnabled READ tickersEnabled NOTIFY shellChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY shellChanged)
    // The tab page the pager shows, and whether the shade over it still fades out.
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY pagerChanged)
    Q_PROPERTY(bool sweeping READ sweeping NOTIFY pagerChanged)
    // The five tabs in index order: {tab, label, glyph, asset}.
    Q_PROPERTY(QVariantList navItems READ navItems CONSTANT)
    // The tab of each narrow slot, left to right.
    Q_PROPERTY(QVariantList narrowSlotTabs READ narrowSlotTabs CONSTANT)
    // Why the user's room ended under them (closed by its host, or the user removed); empty when
    // nothing is to be told. Shown above every screen until dismissed.
    Q_PROPERTY(QString roomNotice READ roomNotice NOTIFY shellChanged)
    // The page of each tab: {source, properties}.
    Q_PROPERTY(QVariantList tabPages READ tabPages CONSTANT)

public:
    // Builds the object that hands app links to the shell while it lives (parented to the
    // shell's state). The app sets it once at start-up; without it the shell takes no links.
    static void setAppLinkBindingFactory(std::function<QObject *(QObject *parent)> factory);

    static constexpr qint64 kPollIntervalMs = 120000;
    static constexpr qint64 kTabJumpDelayMs = 320;
    static constexpr qint64 kSweepMs = 280;

    struct Dependencies
    {
        NavigationProvider *navigation = nullptr;
        AuthProvider *auth = nullptr;
        WatchPartyProvider *watchParty = nullptr;
        ApiService *api = nullptr;
        Clock *clock = nullptr;
    };

    explicit MainAppState(QObject *parent = nullptr);
    MainAppState(const Dependencies &deps, QObject *parent = nullptr);
    ~MainAppState() override;

    // Subscribes to app links, polls the unread count now and every 120 s, and installs the
    // Escape handler. Called once.
    void start();
    // Undoes start(); the destructor calls it.
    void stop();
    [[nodiscard]] bool started() const { return m_started; }

    [[nodiscard]] NavigationProvider *navigation() const { return m_nav; }
    [[nodiscard]] qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    [[nodiscard]] bool desktopLayout() const;
    [[nodiscard]] bool topBarVisible() const;
    [[nodiscard]] bool bottomBarVisible() const;
    [[nodiscard]] bool tickersEnabled() const;
    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] int shownIndex() const { return m_shownIndex; }
    [[nodiscard]] bool sweeping() const { return m_sweeping; }
    [[nodiscard]] QVariantList navItems() const;
    [[nodiscard]] QVariantList tabPages() const;
    [[nodiscard]] QVariantList narrowSlotTabs() const { return {narrowSlotTab(0), narrowSlotTab(1), narrowSlotTab(2), narrowSlotTab(3)}; }

    [[nodiscard]] QString roomNotice() const;
    Q_INVOKABLE void dismissRoomNotice();

    // A tap on a bar item, a narrow slot or the search button for tab `tab`: with a route
    // pushed, pop it and change the tab 320 ms later; otherwise change the tab at once.
    Q_INVOKABLE void chooseTab(int tab);
    // The profile tab's settings button: pushes the settings screen, the way to sign out.
    Q_INVOKABLE void openSettings();
    // Narrow slot s (0..3, left to right) stands for tab 3 - s.
    static int narrowSlotTab(int slot) { return 3 - slot; }

    // One poll of the unread count; the count arrives in AuthProvider.
    QCoro::Task<> fetchUnreadNotifications();
    // The Escape handler the shell installs; true when it handled the event.
    bool handleGlobalEsc(const QKeyEvent &event);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void shellChanged();
    void pagerChanged();
    // The pager changed its page: the shade starts over from full strength.
    void sweepStarted();

private:
    void onNavChanged();
    static std::function<QObject *(QObject *)> &appLinkBindingFactory();
    void subscribeAppLinks();
    void unsubscribeAppLinks();

    QPointer<NavigationProvider> m_nav;
    QPointer<AuthProvider> m_auth;
    QPointer<WatchPartyProvider> m_watchParty;
    QPointer<ApiService> m_api;
    Clock *m_clock = nullptr;
    ClockTimer *m_pollTimer = nullptr;
    ClockTimer *m_sweepTimer = nullptr;
    QPointer<QObject> m_appLinks;

    qreal m_windowWidth = 0;
    int m_shownIndex = 0;
    bool m_sweeping = false;
    bool m_started = false;
    bool m_completed = false;
};
