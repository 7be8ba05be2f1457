#include "main_app_state.h"


#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/session/auth_provider.h"
#include "services/watch_party_provider.h"
#include "foundation/clock.h"
#include "foundation/secret_redaction.h"
#include "presentation/kit/responsive_helper.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/navigation/route_table.h"
#include "services/app_services.h"
#include "app_state.h"

#include <QFile>
#include <QKeyEvent>

Q_LOGGING_CATEGORY(lcShell, "nivra.shell")

namespace {

struct TabDef
{
    const char *label;
    int glyph;
    const char *asset;
    // The tab's own page, used once it is part of the app.
    const char *page;
};

const TabDef kTabs[NavigationProvider::kTabCount] = {
    {"خانه", 0xE9D2, "", "HomePage"},
    {"پلیروم", 0, "qrc:/lib/icon/together.svg", "NivraTogetherScreen"},
    {"ریلز", 0xEE6B, "", "ReelsScreen"},
    {"پروفایل", 0, "qrc:/lib/icon/profile.svg", "ProfileScreen"},
    {"جستجو", 0xF015, "", "SearchScreen"},
};

constexpr int kProfileTab = 3;
constexpr int kSearchTab = 4;

} // namespace

MainAppState::MainAppState(QObject *parent)
    : QObject(parent)
{
}

MainAppState::MainAppState(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_nav(deps.navigation)
    , m_auth(deps.auth)
    , m_watchParty(deps.watchParty)
    , m_api(deps.api)
    , m_clock(deps.clock)
{
}

MainAppState::~MainAppState()
{
    stop();
}

void MainAppState::componentComplete()
{
    m_completed = true;
    if (AppState *state = AppState::current()) {
        if (!m_nav)
            m_nav = state->navigation();
        if (!m_auth)
            m_auth = state->auth();
        if (!m_watchParty)
            m_watchParty = state->watchParty();
        if (AppServices *services = state->services()) {
            if (!m_api)
                m_api = services->api();
            if (!m_clock)
                m_clock = services->clock();
        }
    }
    start();
}

void MainAppState::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_clock)
        m_clock = Clock::system();
    if (m_nav) {
        m_shownIndex = m_nav->currentIndex();
        connect(m_nav, &NavigationProvider::changed, this, &MainAppState::onNavChanged);
    }
    if (m_watchParty)
        connect(m_watchParty, &WatchPartyProvider::changed, this, &MainAppState::shellChanged);

    m_sweepTimer = m_clock->createTimer(this);
    m_sweepTimer->setSingleShot(true);
    connect(m_sweepTimer, &ClockTimer::timeout, this, [this] {
        m_sweeping = false;
        Q_EMIT pagerChanged();
    });

    // In this order: app links, the first poll, the periodic poll, the Escape handler.
    subscribeAppLinks();
    QCoro::connect(fetchUnreadNotifications(), this, [] {});
    m_pollTimer = m_clock->createTimer(this);
    m_pollTimer->setSingleShot(false);
    connect(m_pollTimer, &ClockTimer::timeout, this,
            [this] { QCoro::connect(fetchUnreadNotifications(), this, [] {}); });
    m_pollTimer->start(kPollIntervalMs);
    HardwareKeyboard::instance()->addHandler(this, [this](const QKeyEvent &e) { return handleGlobalEsc(e); });
    Q_EMIT shellChanged();
}

void MainAppState::stop()
{
    if (!m_started)
        return;
    m_started = false;
    unsubscribeAppLinks();
    if (m_pollTimer) {
        m_pollTimer->stop();
        m_pollTimer->deleteLater();
        m_pollTimer = nullptr;
    }
    HardwareKeyboard::instance()->removeHandler(this);
}

// ---- App links ------------------------------------------------------------------------------
// The binding subscribes to the link service's route events (taking a link held for a late
// listener, such as the launch link) and hands each to the dispatcher while the shell lives.
// The app registers what builds it: the shell does not know the app-link feature's types.
std::function<QObject *(QObject *)> &MainAppState::appLinkBindingFactory()
{
    static std::function<QObject *(QObject *)> factory;
    return factory;
}

void MainAppState::setAppLinkBindingFactory(std::function<QObject *(QObject *parent)> factory)
{
    appLinkBindingFactory() = std::move(factory);
}

void MainAppState::subscribeAppLinks()
{
    if (m_appLinks || !appLinkBindingFactory())
        return;
    m_appLinks = appLinkBindingFactory()(this);
}

void MainAppState::unsubscribeAppLinks()
{
    delete m_appLinks.data();
}

// ---- Layout ---------------------------------------------------------------------------------

void MainAppState::setWindowWidth(qreal width)
{
    if (qFuzzyCompare(width, m_windowWidth))
        return;
    m_windowWidth = width;
    Q_EMIT shellChanged();
}

bool MainAppState::desktopLayout() const
{
    return ResponsiveHelper::useDesktopLayout(m_windowWidth);
}

QString MainAppState::roomNotice() const
{
    return m_watchParty ? m_watchParty->closedNotice() : QString();
}

void MainAppState::dismissRoomNotice()
{
    if (m_watchParty)
        m_watchParty->dismissClosedNotice();
}

bool MainAppState::topBarVisible() const
{
    if (!desktopLayout() || (m_watchParty && m_watchParty->inRoom()))
        return false;
    return !m_nav || !m_nav->canPop();
}

bool MainAppState::bottomBarVisible() const
{
    if (desktopLayout() || (m_watchParty && m_watchParty->inRoom()))
        return false;
    if (!m_nav || !m_nav->canPop())
        return true;
    // The bar stays over a route the table cannot build.
    return !RouteTable::yieldsScreen(m_nav->pushedRoute().value_or(QString()), m_nav->pushedArgument());
}

bool MainAppState::tickersEnabled() const
{
    return !m_nav || !m_nav->canPop();
}

int MainAppState::currentIndex() const
{
    return m_nav ? m_nav->currentIndex() : 0;
}

QVariantList MainAppState::navItems() const
{
    QVariantList items;
    for (int i = 0; i < NavigationProvider::kTabCount; ++i) {
        const TabDef &t = kTabs[i];
        items.append(QVariantMap{{QStringLiteral("tab"), i},
                                 {QStringLiteral("label"), QString::fromUtf8(t.label)},
                                 {QStringLiteral("glyph"), t.glyph},
                                 {QStringLiteral("asset"), QString::fromUtf8(t.asset)}});
    }
    return items;
}

QVariantList MainAppState::tabPages() const
{
    QVariantList pages;
    for (int i = 0; i < NavigationProvider::kTabCount; ++i) {
        const TabDef &t = kTabs[i];
        const QString page = QString::fromUtf8(t.page);
        QVariantMap properties;
        QString source;
        if (QFile::exists(QStringLiteral(":/Nivra/%1.qml").arg(page))) {
            source = QStringLiteral("qrc:/Nivra/%1.qml").arg(page);
            if (i == kSearchTab)
                properties.insert(QStringLiteral("embedded"), true);
        } else {
            source = QStringLiteral("qrc:/Nivra/ShellTabPlaceholder.qml");
            properties.insert(QStringLiteral("tabName"), QString::fromUtf8(t.label));
            properties.insert(QStringLiteral("tabIndex"), i);
            // Settings (and with it sign-out) stays reachable while the profile page is missing.
            if (i == kProfileTab)
                properties.insert(QStringLiteral("settingsButton"), true);
        }
        pages.append(QVariantMap{{QStringLiteral("source"), source}, {QStringLiteral("properties"), properties}});
    }
    return pages;
}

// ---- Tabs -----------------------------------------------------------------------------------

void MainAppState::onNavChanged()
{
    if (m_nav && !(m_nav->currentIndex() == m_shownIndex && !m_sweeping)) {
        m_shownIndex = m_nav->currentIndex();
        m_sweeping = true;
        if (m_sweepTimer)
            m_sweepTimer->start(kSweepMs);
        Q_EMIT pagerChanged();
        Q_EMIT sweepStarted();
    }
    Q_EMIT shellChanged();
}

void MainAppState::openSettings()
{
    if (m_nav)
        m_nav->push(QStringLiteral("/settings"));
}

void MainAppState::chooseTab(int tab)
{
    if (!m_nav)
        return;
    if (m_nav->canPop()) {
        m_nav->pop();
        // Runs even when the user did something else meanwhile, and after the shell is gone.
        QPointer<NavigationProvider> nav = m_nav;
        (m_clock ? m_clock : Clock::system())->singleShot(kTabJumpDelayMs, nav, [nav, tab] {
            if (nav)
                nav->jumpToTab(tab);
        });
        return;
    }
    m_nav->jumpToTab(tab);
}

// ---- Unread notifications -------------------------------------------------------------------

QCoro::Task<> MainAppState::fetchUnreadNotifications()
{
    QPointer<MainAppState> self(this);
    if (!m_auth || !m_api)
        co_return;
    const std::optional<qint64> userId = m_auth->userId();
    if (!userId)
        co_return;
    QPointer<ApiService> api = m_api;
    try {
        const qint64 count = co_await api->getUnreadNotificationCount(*userId);
        // A count that arrives after the shell is gone is dropped.
        if (!self || !self->m_started || !self->m_auth)
            co_return;
        self->m_auth->setUnreadNotifications(int(count));
    } catch (const ApiException &e) {
        qCDebug(lcShell).noquote() << QStringLiteral("Notification poll error: ")
                + SecretRedaction::forLog(e.toString(), api ? api->secretsOf() : QStringList());
    } catch (const std::exception &e) {
        qCDebug(lcShell).noquote() << QStringLiteral("Notification poll error: ")
                + SecretRedaction::forLog(QString::fromUtf8(e.what()), api ? api->secretsOf() : QStringList());
    }
}

// ---- Escape ---------------------------------------------------------------------------------

bool MainAppState::handleGlobalEsc(const QKeyEvent &event)
{
    return BackHandling::handleGlobalEsc(event, m_nav, m_watchParty);
}
