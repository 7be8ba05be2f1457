#include "app_runtime.h"
#include "features/app_links/presentation/deep_link_dispatcher.h"
#include "features/downloads/presentation/download_location.h"
#include "presentation/shell/screen_context.h"
#include "presentation/shell/main_app_state.h"

#include "data/api/api_service.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "data/search/smart_search.h"
#include "data/download/download_manager.h"
#include "data/models/genre_country_translations.h"
#include "data/models/movie.h"
#include "features/app_links/domain/app_link_source.h"
#include "features/app_links/domain/deep_link_service.h"
#include "features/app_links/domain/single_instance.h"
#include "platform/app_link_registration.h"
#include "platform/keychain_credential_store.h"
#include "platform/process_memory.h"
#include "presentation/kit/app_file_picker.h"
#include "presentation/kit/backdrop_expand_hover.h"
#include "presentation/kit/network_image.h"
#include "presentation/media/media_module.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_lifecycle.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/window_close_guard.h"
#include "presentation/theme/app_theme.h"
#include "foundation/signal_wait.h"
#include "frame_stats.h"
#include "presentation/kit/render_profile.h"
#include "root_input_filter.h"
#include "shader_cache_check.h"

#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPixmapCache>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <QCoroSignal>
#include <QPointer>

#include <numeric>

Q_LOGGING_CATEGORY(lcStartup, "nivra.startup")

AppRuntime::AppRuntime(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    MainAppState::setAppLinkBindingFactory([](QObject *owner) -> QObject * {
        AppState *state = AppState::current();
        if (!AppServices::instance() || !state)
            return nullptr;
        return new DeepLinkShellBinding(ScreenContext::of(state), owner);
    });
}

AppRuntime::~AppRuntime()
{
    // The window and the QML that binds to the state objects go first.
    m_frameStats.reset();
    m_inputFilter.reset();
    m_lifecycle.reset();
    m_closeGuard.reset();
    m_engine.reset();
    m_state.reset();
    m_services.reset();
    m_ownLinkSource.reset();
}

void AppRuntime::initToolkit(Fonts fonts)
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (fonts == Fonts::Now)
        AppTheme::loadFonts();
    QFont base(AppTheme::persianFamily());
    base.setPixelSize(14);
    QGuiApplication::setFont(base);
    QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

QPoint AppRuntime::centredFramePosition(const QRect &available, const QSize &frame)
{
    // Centre the whole window, frame included; on a display smaller than the window keep its
    // top-left corner (and so the title bar) on the display.
    return {std::max(available.x(), available.x() + (available.width() - frame.width()) / 2),
            std::max(available.y(), available.y() + (available.height() - frame.height()) / 2)};
}

bool AppRuntime::createWindow()
{
    // Before the first graphical effect is made: it would load a broken entry as it is.
    ShaderCacheCheck::dropBrokenEntries(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->load(QUrl(QStringLiteral("qrc:/Nivra/NivraApp.qml")));
    if (m_engine->rootObjects().isEmpty()) {
        qCCritical(lcStartup) << "start-up: the root view could not be loaded";
        return false;
    }
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window) {
        qCCritical(lcStartup) << "start-up: the root view is not a window";
        return false;
    }
    m_window->setTitle(kWindowTitle);
    m_window->resize(kWindowSize);
    m_window->setMinimumSize(kWindowMinimumSize);
    if (QScreen *screen = m_window->screen()) {
        m_window->setFramePosition(centredFramePosition(screen->availableGeometry(), m_window->frameGeometry().size()));
    }
    m_inputFilter = std::make_unique<RootInputFilter>(m_window, m_state.get());
    // Close requests and lifecycle changes of the root window, for the screens that must
    // save before the app ends or is hidden (the title player).
    m_closeGuard = std::make_unique<WindowCloseGuard>(m_window, m_services->clock());
    m_lifecycle = std::make_unique<AppLifecycle>(m_window);
    // Watched before show(): a render loop may draw the first frame within it. Queued, as the
    // threaded render loop swaps on its own thread; once, as it fires for every frame.
    // The sign-in gate counts the splash's time from this frame, not from its own start: a
    // window that takes long to appear would otherwise never show it.
    connect(m_window, &QQuickWindow::frameSwapped, this, [this] {
        m_firstFrameShown = true;
        if (m_lifecycle)
            m_lifecycle->setFirstFrameShown();
        Q_EMIT firstFrameShown();
    }, static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // Before show(), so that the render thread reports the OpenGL renderer as it starts.
    WindowRenderProfile::of(m_window);
    m_frameStats = FrameStats::fromEnvironment(m_window);
    // Pictures decoded and dropped while the user moved about stay with the allocator; once
    // the window rests (no frame for a few seconds) they go back to the system, not on every
    // frame, where it would cost each frame that allocates a picture.
    m_restTrim.setSingleShot(true);
    m_restTrim.setInterval(kRestTrimMs);
    connect(&m_restTrim, &QTimer::timeout, this, &AppRuntime::giveFreedMemoryBack);
    connect(m_window, &QQuickWindow::afterAnimating, &m_restTrim, qOverload<>(&QTimer::start));
    // A window that never rests gives nothing back that way: the home tab's slider draws a few
    // frames a second for as long as it is shown, so everything a walk through the reels, the
    // profiles and a film's page had freed stayed with the allocator (20-30 MiB at rest on the
    // home tab). What a screen frees is freed once the user has left it: give it back a while
    // after the last move to another tab or screen, whatever the window draws.
    m_settleTrim.setSingleShot(true);
    m_settleTrim.setInterval(kSettleTrimMs);
    connect(&m_settleTrim, &QTimer::timeout, this, &AppRuntime::giveFreedMemoryBack);
    m_state->whenNavigationMade(this, [this](NavigationProvider *nav) {
        connect(nav, &NavigationProvider::changed, &m_settleTrim, qOverload<>(&QTimer::start));
    });
    if (m_options.showWindow)
        m_window->show();
    return true;
}

std::unique_ptr<SingleInstance> AppRuntime::claimSingleInstance(const Options &options)
{
    auto instance = std::make_unique<SingleInstance>(SingleInstance::serverNameFor(options.services.paths.dataDir),
                                                     DeepLinkService::linkFromArguments(options.arguments));
    if (instance->claim() == SingleInstance::Role::HandedOver)
        return nullptr;
    return instance;
}

DeepLinkService *AppRuntime::deepLinks() const
{
    return m_services ? m_services->deepLinks() : nullptr;
}

namespace {
QCoro::Task<> initAppLinks(QPointer<DeepLinkService> links, QPointer<AppLinkSource> source)
{
    try {
        if (links)
            co_await links->init(source.data());
    } catch (const std::exception &e) {
        qCWarning(lcStartup).noquote() << "DeepLinkService init failed: " + QString::fromUtf8(e.what());
    }
}
} // namespace

void AppRuntime::startAppLinks()
{
    if (m_options.services.paths.ownFolder) {
        // Tests, nivra-shot and side-by-side installs must not take over the user's own
        // handler of the nivra scheme.
        qCInfo(lcStartup) << "the app's data lives in its own folder: the nivra scheme is not registered with the system";
    } else if (m_options.appLinkRegistration) {
        // Best effort: a system that refuses the registration still runs the app.
        if (std::unique_ptr<AppLinkRegistration> registration = m_options.appLinkRegistration())
            registration->ensureRegistered(QCoreApplication::applicationFilePath());
    }
    AppLinkSource *source = m_options.appLinks;
    if (!source) {
        m_ownLinkSource = std::make_unique<FixedAppLinkSource>(DeepLinkService::linkFromArguments(m_options.arguments));
        source = m_ownLinkSource.get();
    }
    if (auto *instance = qobject_cast<SingleInstance *>(source))
        connect(instance, &SingleInstance::activationRequested, this, &AppRuntime::bringWindowForward);
    QCoro::connect(initAppLinks(m_services->deepLinks(), source), this, [] {});
}

void AppRuntime::loadMediaWhenNeeded()
{
    MediaModule *module = MediaModule::instance();
    if (!m_options.showWindow) {
        module->load();
        return;
    }
    // Never before the first frame (or the fallback's time, for a window that draws none); then
    // as soon as the user is anywhere but the home tab itself. The navigation is made at its
    // first read, by the shell.
    auto check = [this, module] {
        const NavigationProvider *nav = m_state->hasNavigation() ? m_state->navigation() : nullptr;
        if (!m_mediaMayLoad || !nav || (nav->depth() == 0 && nav->currentIndex() == 0))
            return;
        disconnect(m_mediaIntent);
        module->load();
    };
    m_state->whenNavigationMade(this, [this, check](NavigationProvider *nav) {
        m_mediaIntent = connect(nav, &NavigationProvider::changed, this, check);
        check();
    });
    auto allow = [this, check] {
        m_mediaMayLoad = true;
        check();
    };
    if (m_firstFrameShown) {
        allow();
        return;
    }
    connect(this, &AppRuntime::firstFrameShown, this, allow, Qt::SingleShotConnection);
    QTimer::singleShot(kMediaLoadFallbackMs, this, allow);
}

void AppRuntime::giveFreedMemoryBack()
{
    // The image cache first: pictures of the screens left since its last load go over its
    // limit only now, and what it lets go is then given back with the rest.
    NetworkImageLoader::instance()->trim();
    // The walk over the allocator's pools takes 10-20 ms with a few hundred MiB: off the UI
    // thread, where it would cost the frames of a window that is still drawing. The pointer
    // is only tested back on the UI thread, where the runtime lives and dies.
    QThreadPool::globalInstance()->start([self = QPointer<AppRuntime>(this)]() mutable {
        ProcessMemory::releaseFreedMemory();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self = std::move(self)] {
            if (self)
                Q_EMIT self->freedMemoryGivenBack();
        }, Qt::QueuedConnection);
    });
}

void AppRuntime::bringWindowForward()
{
    if (!m_window)
        return;
    if (m_window->visibility() == QWindow::Minimized)
        m_window->showNormal();
    m_window->raise();
    m_window->requestActivate();
}

QCoro::Task<bool> AppRuntime::start()
{
    // 2. Image cache. Qt Quick's own pixmap cache has no public limits; the byte limit goes to
    //    QPixmapCache and both limits are enforced by the app's network image loader.
    QPixmapCache::setCacheLimit(static_cast<int>(kImageCacheMaxBytes / 1024));
    NetworkImageLoader::instance()->setLimits(kImageCacheMaxImages, kImageCacheMaxBytes);

    if (!m_options.services.credentialStore && !m_options.services.credentialStoreFactory)
        m_options.services.credentialStoreFactory = [] { return std::make_unique<KeychainCredentialStore>(); };
    m_services = std::make_unique<AppServices>(m_options.services);
    m_state = std::make_unique<AppState>(m_services.get());
    // The link picker asks for a download folder through the downloads feature's sheet.
    ScreenContext::setDownloadFolderPrompt(&DownloadLocation::ensurePicked);
    // Where the system has no file dialog of its own, the app shows its own dark, Persian one
    // rather than Qt's light English one.
    FilePicker::setFallback(AppFilePicker::shared());
    // The downloads search ranks its rows with the catalogue search's text matching.
    DownloadsScreenState::setTextRanker([](const QString &query, const QStringList &texts) {
        QList<int> indices(texts.size());
        std::iota(indices.begin(), indices.end(), 0);
        const QList<int> ranked = SmartSearch::rankTexts<int>(indices, query, [&texts](const int &i) { return texts.at(i); });
        // rankTexts hands the list back unchanged when nothing matches; the screen wants none.
        if (!ranked.isEmpty() && SmartSearch::scoreText(texts.at(ranked.first()), query.trimmed()) <= 0)
            return QList<int>();
        return ranked;
    });

    // 3. Window.
    if (!createWindow())
        co_return false;

    // 4. Media layer: the module with libmpv and the video items loads on a worker thread when
    //    it may soon be needed: once the user leaves the home tab for a pushed screen or another
    //    tab, after the window's first frame. Its libraries stay off the way to that frame and
    //    out of a process that only shows the home. Whatever plays loads it itself and waits
    //    for it (a player opened from the home, a reel's cover); a module that cannot load
    //    leaves the app running and the player shows the error.
    loadMediaWhenNeeded();

    // 5. API client hooks: the country index of titles is keyed by normalised Persian names.
    m_services->api()->setCountryHooks(&GenreCountryTranslations::countryToPersian,
                                       &GenreCountryTranslations::normalizeKey);
    // Widened poster cards ask the details action for a title's description once per title.
    HoverSummary::instance()->setFetcher([api = QPointer<ApiService>(m_services->api())](int id) -> QCoro::Task<QString> {
        if (!api)
            co_return QString();
        const Movie details = co_await api->getMovieDetails(id);
        co_return details.description;
    });

    // 6. Font files and the downloads database (open, repair, interrupted downloads paused;
    //    never fails). Registering the fonts, opening SQLite and repairing the table run on
    //    this thread, so they wait for the window's first frame, which shows no text, instead
    //    of holding it back; a window that draws nothing (hidden, minimised) waits no longer
    //    than the fallback. The fonts are in before the root view makes its first text.
    if (m_options.showWindow && !m_firstFrameShown) {
        QPointer<AppRuntime> self(this);
        co_await signalWithin(this, &AppRuntime::firstFrameShown, std::chrono::milliseconds(kDatabaseAfterFrameFallbackMs));
        if (!self)
            co_return false;
    }
    AppTheme::loadFonts();
    m_window->setProperty("fontsReady", true);
    co_await m_services->downloadManager()->init();

    // 7. App links, not awaited.
    startAppLinks();

    // 8. Root view.
    m_window->setProperty("rootStarted", true);
    m_rootStarted = true;
    if (m_frameStats)
        m_frameStats->followHome();
    Q_EMIT rootViewStarted();
    co_return true;
}
