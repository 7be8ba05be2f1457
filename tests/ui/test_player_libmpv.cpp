// The player screen over real libmpv against the dev server's sample clips: the stream opens
// paused with the fixed request headers and referrer, a saved position of 40 s is offered and
// resuming plays from there, and a picture of the screen with its video frame.
#include "presentation/shell/screen_context.h"
#include "data/api/api_service.h"
#include "features/player/presentation/player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv/software_video_item.h"
#include "presentation/media/video_view.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "libmpv_rig.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace nivra::test;

namespace {

int colourCount(const QImage &image, const QRect &area)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 4) {
        for (int x = area.left(); x < area.right(); x += 4)
            colours.insert(img.pixel(x, y));
    }
    return int(colours.size());
}

} // namespace

class TestPlayerLibmpv : public QObject
{
    Q_OBJECT

    LibmpvRig m_rig;
    std::unique_ptr<ScreenContextScope> m_scope;

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // The view makes its item from the media module, which this test links and loads.
        NIVRA_START_LIBMPV_RIG(m_rig);
        m_rig.services->api()->setToken(m_rig.fx->demoToken());

        m_scope = std::make_unique<ScreenContextScope>(m_rig.playerContext(m_rig.fx->demoUserId()));
    }

    // The next test starts once the closed screen's engine is gone.
    void cleanup()
    {
        QCOMPARE(PlayerScreenState::openPlayers(), 0);
        QTRY_VERIFY(m_rig.engines.allGone());
        m_rig.engines.made.clear();
    }

    void cleanupTestCase()
    {
        m_scope.reset();
    }

    void resumesAtTheSavedPosition()
    {
        DevServerFixture &fx = *m_rig.fx;
        // Title 2 with a saved position of 40 s on the server.
        QVERIFY(await(m_rig.services->api()->saveWatchStatus(fx.demoUserId(), 2, 40, 180, std::nullopt, QStringLiteral("720p"))));
        fx.server().clearRequestLog();

        Movie movie;
        movie.id = 2;
        movie.title = QStringLiteral("سایه‌های شب");
        movie.videoUrl = fx.mediaUrl(QStringLiteral("feature.mp4?v=720"));
        const QVariantMap route{{QStringLiteral("movie"), QVariant::fromValue(movie)},
                                {QStringLiteral("quality"), QStringLiteral("720p")},
                                {QStringLiteral("user_selected_link"), true}};
        m_rig.nav.push(QStringLiteral("/player"), route);
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), route}}, QSize(1280, 720));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        QCOMPARE(state->movie().id, 2);
        QCOMPARE(state->quality(), QStringLiteral("720p"));

        // Opened paused, moved to the saved point behind the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(state->showResumeDialog(), 15000);
        MediaEngine *engine = state->session()->engine();
        QVERIFY(engine);
        QVERIFY(!engine->isPlaying());
        QVERIFY2(qAbs(engine->position() - 40000) < 5000, qPrintable(QString::number(engine->position())));
        QCOMPARE(state->resumeText(), QStringLiteral("تا دقیقه ۰۰:۴۰ این فیلم رو دیدی"));
        QVERIFY(screen.find(QStringLiteral("playerResumeDialog"))->isVisible());
        const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
        QDir().mkpath(shots);
        QVERIFY(screen.grab().save(shots + QStringLiteral("/player-resume.png")));
        QVERIFY(!m_rig.lock.isHeld());

        // Every request for the stream carries the fixed headers and the referrer.
        QList<devserver::LoggedRequest> media;
        for (const auto &r : fx.server().requestLog()) {
            if (r.path.startsWith(QLatin1String("/media/")))
                media << r;
        }
        QVERIFY(!media.isEmpty());
        for (const auto &r : std::as_const(media)) {
            QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)"));
            QCOMPARE(r.header("Accept"), QByteArray("*/*"));
            QCOMPARE(r.header("Accept-Encoding"), QByteArray("identity"));
            QCOMPARE(r.header("Connection").toLower(), QByteArray("keep-alive"));
            QCOMPARE(r.header("Referer"), QByteArray("http://127.0.0.1/"));
        }

        // "ادامه" plays on from 40 s.
        auto *cont = screen.find(QStringLiteral("playerResumeContinue"));
        QVERIFY(cont);
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, cont->mapToScene(QPointF(cont->width() / 2, cont->height() / 2)).toPoint());
        QTRY_VERIFY(!state->showResumeDialog());
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 40500, 10000);
        QVERIFY(engine->position() >= 35000);
        QVERIFY(m_rig.lock.isHeld());
        // The saves start half a second after playback goes on, once the resume seek has settled.
        QSignalSpy saved(state, &PlayerScreenState::saveFinished);
        QTRY_VERIFY(state->autoSaveRunning());
        // Nothing the engine logged while probing its decoders counts as a playback error: the
        // first save comes 3 s after the start, later than the error panel would (2 s).
        QVERIFY(saved.wait(10000));
        QCOMPARE(saved.at(0).at(0).toBool(), true);
        QVERIFY2(!state->session()->hasError(), qPrintable(state->session()->errorMessage()));

        // The picture: the playing frame under the controls.
        auto *view = screen.find<VideoView>(QStringLiteral("playerVideo"));
        QVERIFY(view);
        QCOMPARE(view->backend(), QStringLiteral("software"));
        auto *surface = qobject_cast<SoftwareVideoItem *>(view->surface());
        QVERIFY(surface);
        QTRY_VERIFY(surface->framesRendered() > 5);
        engine->pause();
        QTRY_VERIFY(!engine->isPlaying());
        QTest::qWait(200);
        const QImage shot = screen.grab();
        QCOMPARE(shot.size(), QSize(1280, 720));
        // testsrc2 draws colour bars and moving shapes: many colours where the video is.
        QVERIFY(colourCount(shot, QRect(100, 120, 1080, 480)) > 30);
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QStringLiteral("/player.png")));

        state->leave();
        QCOMPARE(m_rig.nav.depth(), 0);
        QTRY_VERIFY(fx.server().requestCount(QStringLiteral("save_watch_status")) >= 1);
    }

    void withoutHistoryPlaysFromTheStart()
    {
        DevServerFixture &fx = *m_rig.fx;
        Movie movie;
        movie.id = 3;
        movie.title = QStringLiteral("Project آرمان");
        movie.videoUrl = fx.mediaUrl(QStringLiteral("short.mp4"));
        const QVariantMap route{{QStringLiteral("movie"), QVariant::fromValue(movie)},
                                {QStringLiteral("user_selected_link"), true}};
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), route}}, QSize(640, 360));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->autoSaveRunning(), 15000);
        QVERIFY(!state->showResumeDialog());
        QTRY_VERIFY(state->session()->engine()->isPlaying());
        QVERIFY(state->session()->engine()->position() < 5000);
        QVERIFY(!state->session()->isLoading());
        QTRY_VERIFY(state->session()->duration() > 19000);
    }
};

QTEST_MAIN(TestPlayerLibmpv)
#include "test_player_libmpv.moc"
