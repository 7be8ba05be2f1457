// Start-up keeps libmpv off the way to the first frame and out of a process that only shows the
// home: the app's window draws before anything of the media module is loaded, and the module
// loads once the user leaves the home tab, or when a player opened from the home asks for it.
// Such a player waits with its loading state, then plays the sample clip with the module's
// engine and video item. This program never links the module.
#include "runtime/app_runtime.h"
#include "features/player/presentation/player_screen_state.h"
#include "platform/loaded_libraries.h"
#include "presentation/media/media_module.h"
#include "presentation/media/video_view.h"
#include "first_frame_probe.h"
#include "ui_test_support.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <atomic>

using namespace nivra::test;

namespace {

// "libmpv.so.2" here, "libmpv-2.dll" or "mpv-2.dll" elsewhere.
bool hasLibmpv(const QStringList &libraries)
{
    return std::any_of(libraries.cbegin(), libraries.cend(), [](const QString &path) {
        const QString name = QFileInfo(path).fileName().toLower();
        return name.startsWith(QLatin1String("libmpv")) || name.startsWith(QLatin1String("mpv-"));
    });
}

} // namespace

class TestMediaModuleStartup : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fx;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_fx = std::make_unique<DevServerFixture>();
        if (!m_fx->hasSampleMedia())
            QSKIP("the sample clips are missing (scripts/make-sample-media.sh)");
    }

    void firstFrameBeforeTheModuleThenThePlayerPlays()
    {
        const QStringList atLaunch = LoadedLibraries::paths();
        if (atLaunch.isEmpty())
            QSKIP("this system does not list the libraries of a process");
        QVERIFY2(!hasLibmpv(atLaunch), "the test program itself brought libmpv in");
        QCOMPARE(MediaModule::instance()->state(), MediaModule::State::Idle);

        FirstFrameProbe probe;
        AppHarness app;

        // The player is opened as soon as start-up has seen its first frame: queued, so it
        // comes after start-up's own reaction to that frame.
        Movie movie;
        movie.id = 3;
        movie.title = QStringLiteral("Project آرمان");
        movie.videoUrl = m_fx->mediaUrl(QStringLiteral("short.mp4"));
        const QVariantMap route{{QStringLiteral("movie"), QVariant::fromValue(movie)},
                                {QStringLiteral("user_selected_link"), true}};
        std::unique_ptr<QmlScreen> screen;
        MediaModule::State moduleAfterFrame = MediaModule::State::Ready;
        MediaModule::State moduleAtOpen = MediaModule::State::Idle;
        bool loadingAtOpen = false;
        bool veilAtOpen = false;
        bool engineAtOpen = true;
        connect(app.runtime(), &AppRuntime::firstFrameShown, this, [&] {
            moduleAfterFrame = MediaModule::instance()->state();
            screen = std::make_unique<QmlScreen>(QStringLiteral("PlayerScreen"),
                                                 QVariantMap{{QStringLiteral("routeArgument"), route}}, QSize(640, 360));
            moduleAtOpen = MediaModule::instance()->state();
            if (auto *state = screen->find<PlayerScreenState>(QStringLiteral("playerState"))) {
                loadingAtOpen = state->session()->isLoading();
                engineAtOpen = state->session()->engine() != nullptr;
            }
            if (QQuickItem *veil = screen->find(QStringLiteral("playerLoadingVeil")))
                veilAtOpen = veil->isVisible();
        }, Qt::QueuedConnection);

        QVERIFY(app.start());
        QTRY_VERIFY(probe.seen);
        // At the first frame nothing of the module had been asked for, and libmpv was not in
        // the process.
        QCOMPARE(probe.moduleState, MediaModule::State::Idle);
        QVERIFY(!probe.libraries.isEmpty());
        QVERIFY2(!hasLibmpv(probe.libraries), "libmpv was loaded before the first frame");

        // After the frame, with the user still on the home tab, nothing loads it; the player
        // opened then starts the load and waits with its loading state and no engine yet.
        QTRY_VERIFY(screen);
        QVERIFY2(screen->errors().isEmpty(), qPrintable(screen->errors()));
        QCOMPARE(moduleAfterFrame, MediaModule::State::Idle);
        QCOMPARE(moduleAtOpen, MediaModule::State::Loading);
        QVERIFY(loadingAtOpen);
        QVERIFY(veilAtOpen);
        QVERIFY(!engineAtOpen);

        QTRY_VERIFY_WITH_TIMEOUT(MediaModule::instance()->isFinished(), 30000);
        QVERIFY2(MediaModule::instance()->isReady(), qPrintable(MediaModule::instance()->errorString()));
        // The module, and libmpv with it, came in only now.
        QVERIFY(hasLibmpv(LoadedLibraries::paths()));

        // The player then opens the clip with the module's engine and draws it.
        auto *state = screen->find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        QTRY_VERIFY(state->session()->engine());
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine()->isPlaying(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine()->position() > 500, 10000);
        QVERIFY(!state->session()->isLoading());
        QVERIFY2(!state->session()->hasError(), qPrintable(state->session()->errorMessage()));
        auto *view = screen->find<VideoView>(QStringLiteral("playerVideo"));
        QVERIFY(view);
        QCOMPARE(view->backend(), QStringLiteral("software"));
        QVERIFY(view->surface());
        QTRY_VERIFY_WITH_TIMEOUT(view->surface()->property("framesRendered").toInt() > 3, 10000);

        state->leave();
        screen.reset();
    }
};

QTEST_MAIN(TestMediaModuleStartup)
#include "test_media_module_startup.moc"
