#pragma once

#include "services/app_services.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QTimer>

#include <QCoroTask>

#include <functional>
#include <memory>

class QQmlApplicationEngine;

class AppLifecycle;
class AppLinkRegistration;
class AppLinkSource;
class AppState;
class DeepLinkService;
class FrameStats;
class RootInputFilter;
class SingleInstance;
class WindowCloseGuard;

// Runs the start-up of the app in its fixed order and owns what it creates: the shared
// services, the root view's state objects, the QML engine and the window.
//   1. view toolkit (style, fonts, locale, right-to-left)   2. image cache limits
//   3. window (title, size, minimum size, centred)           4. media module (loaded after the first frame)
//   5. API client hooks                                      6. font files, downloads database (awaited)
//   7. app links (not awaited)                               8. the root view
// The window's first frame shows no text and needs nothing past step 5: steps 4 and 6 wait for it.
class AppRuntime : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        AppServices::Options services;
        QStringList arguments;
        bool showWindow = true;
        // Where app links come from (not owned). Null: the launch link in `arguments` only.
        AppLinkSource *appLinks = nullptr;
        // Registers the "nivra" scheme with the system at start-up. Null: nothing is registered.
        std::function<std::unique_ptr<AppLinkRegistration>()> appLinkRegistration;
    };

    static constexpr int kImageCacheMaxImages = 4096;
    // Pictures kept only for a later use, not shown: the disk cache keeps their files, so one
    // asked for again is decoded, not fetched. 1.5 GiB here let a long session keep every
    // picture it had met (the reels' covers at 3.5 MiB each among them) and hold over 700 MB;
    // 64 MiB still kept 50-55 MiB at rest on the home tab after a walk through the reels, near
    // three quarters of it covers of reels paged past. 16 MiB keeps about a hundred posters or
    // sixteen reel covers, what a step back to the last screens shows again.
    static constexpr qint64 kImageCacheMaxBytes = 16LL * 1024 * 1024;
    static constexpr QSize kWindowSize{1280, 800};
    // How long the window draws nothing before freed memory is given back.
    static constexpr int kRestTrimMs = 3000;
    // How long after the user last moved to another tab or screen freed memory is given back,
    // whether or not the window draws meanwhile.
    static constexpr int kSettleTrimMs = 4000;
    static constexpr QSize kWindowMinimumSize{900, 600};
    static inline const QString kWindowTitle = QStringLiteral("نیورا — Nivra Streaming");
    // The media module may load after the window's first frame, or after this long when the
    // window draws none (launched minimised, hidden).
    static constexpr int kMediaLoadFallbackMs = 3000;
    static constexpr int kDatabaseAfterFrameFallbackMs = 1000;

    explicit AppRuntime(Options options, QObject *parent = nullptr);
    ~AppRuntime() override;

    // When the app's font files are registered. The first frame shows no text, so the app
    // registers them after it (start() does, before the root view); the application font is
    // set by its family name at once either way.
    enum class Fonts { Now, AfterFirstFrame };

    // Step 1, callable before start(): style, fonts, locale and direction of the whole process.
    static void initToolkit(Fonts fonts = Fonts::Now);

    // Where a window of `frame` size goes on a display whose free area is `available`.
    static QPoint centredFramePosition(const QRect &available, const QSize &frame);

    // Before anything else: hands the launch link to an app already running on the same data
    // folder and returns null (this process should end then), or returns the claimed channel
    // that later starts will hand their links to.
    static std::unique_ptr<SingleInstance> claimSingleInstance(const Options &options);

    // Runs steps 2 to 8. Resolves once the root view has started; false when a step before the
    // root view failed (it is not started then).
    QCoro::Task<bool> start();

    [[nodiscard]] AppServices *services() const { return m_services.get(); }
    [[nodiscard]] AppState *state() const { return m_state.get(); }
    [[nodiscard]] QQmlApplicationEngine *engine() const { return m_engine.get(); }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] DeepLinkService *deepLinks() const;
    [[nodiscard]] bool rootStarted() const { return m_rootStarted; }
    // Screens that must finish work before the window closes register here (the title player).
    [[nodiscard]] WindowCloseGuard *closeGuard() const { return m_closeGuard.get(); }
    [[nodiscard]] AppLifecycle *lifecycle() const { return m_lifecycle.get(); }

Q_SIGNALS:
    void rootViewStarted();
    // The window has put its first frame on the screen (once).
    void firstFrameShown();
    // The image cache was trimmed and the allocator has given its freed memory back.
    void freedMemoryGivenBack();

private:
    bool createWindow();
    void startAppLinks();
    void loadMediaWhenNeeded();
    void bringWindowForward();
    void giveFreedMemoryBack();

    Options m_options;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<AppLinkSource> m_ownLinkSource;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<RootInputFilter> m_inputFilter;
    std::unique_ptr<WindowCloseGuard> m_closeGuard;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<FrameStats> m_frameStats;
    // Run once the window has drawn nothing for a while, and once the navigation has settled:
    // both give freed memory back.
    QTimer m_restTrim;
    QTimer m_settleTrim;
    QPointer<QQuickWindow> m_window;
    bool m_rootStarted = false;
    bool m_firstFrameShown = false;
    bool m_mediaMayLoad = false;
    // Loads the media module when the user first leaves the home tab.
    QMetaObject::Connection m_mediaIntent;
};
