// The player's controls over real libmpv on the dev server's sample clips: the two titled audio
// tracks of the dual-audio clip are offered and switching takes effect in the engine, the
// one-track clip shows no audio button; and the acceptance pictures of the controls, each
// picker open and the locked player over the playing video (build/shots/player-ui/).
#include "presentation/shell/screen_context.h"
#include "data/api/api_service.h"
#include "features/player/presentation/player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "libmpv_rig.h"
#include "ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <algorithm>

using namespace nivra::test;

// Drives the player screen's QML over real decoding. Each test pushes the player's route, builds
// the screen from the same argument, finds the state object by name, and then clicks items or
// calls the controls. Results are read from the controls and from the session's engine, where a
// change can arrive later, so the engine is mostly polled. One rig and one screen context serve
// the whole class. Each test therefore leaves its player at the end, and cleanup() waits for the
// engines before the next test starts.
class TestPlayerControlsLibmpv : public QObject
{
    Q_OBJECT

    LibmpvRig m_rig;
    // Made from the rig's context, so it can exist only once the rig has started. Declared after
    // m_rig, it also goes before the rig on destruction.
    std::unique_ptr<ScreenContextScope> m_scope;

    // The returned map is used twice by each test, for the pushed route and for the screen's
    // routeArgument, so that both describe the same movie.
    QVariantMap route(qint64 id, const QString &file)
    {
        Movie movie;
        movie.id = id;
        movie.title = QStringLiteral("سایه‌های شب");
        movie.videoUrl = m_rig.fx->mediaUrl(file);
        return {{QStringLiteral("movie"), QVariant::fromValue(movie)}, {QStringLiteral("user_selected_link"), true}};
    }

    // Clicks the centre of an item, which must not be null. An unscaled 38 x 38 item at (100, 600)
    // in the scene is clicked at (119, 619).
    static void click(QmlScreen &screen, QQuickItem *item)
    {
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Relative to the executable, not to the working directory. mkpath() also succeeds when the
    // directory exists; if it could not be made, the tests see it as a failed save().
    static QString shotsDir()
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots/player-ui");
        QDir().mkpath(dir);
        return dir;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        // The view makes its item from the media module, which this test links and loads.
        NIVRA_START_LIBMPV_RIG(m_rig);
        m_scope = std::make_unique<ScreenContextScope>(m_rig.playerContext());
    }

    void cleanup()
    {
        // Checked without waiting, because the test's own QmlScreen is destroyed by now. The
        // engines may go later, so they are polled, and the list is cleared only after that.
        QCOMPARE(PlayerScreenState::openPlayers(), 0);
        QTRY_VERIFY(m_rig.engines.allGone());
        m_rig.engines.made.clear();
        while (m_rig.nav.canPop())
            m_rig.nav.pop();
    }

    void cleanupTestCase() { m_scope.reset(); }

    void twoTitledTracksAndThePictures()
    {
        const QVariantMap argument = route(2, QStringLiteral("dual-audio.mkv"));
        m_rig.nav.push(QStringLiteral("/player"), argument);
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), argument}}, QSize(1280, 720));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        // The order matters: the engine pointer is tested first, so the polling does not call into
        // an engine that is not there yet.
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine() && state->session()->engine()->isPlaying() && !state->session()->isLoading(), 15000);

        // The clip's two audio tracks carry titles: both are offered by title, the first is current.
        QTRY_VERIFY_WITH_TIMEOUT(state->controls()->audioButtonShown(), 10000);
        QStringList labels;
        for (const QVariant &t : state->controls()->audioTracks())
            labels << t.toMap().value(QStringLiteral("label")).toString();
        QCOMPARE(labels, (QStringList{QStringLiteral("فارسی"), QStringLiteral("English")}));
        // The ids come from the offered list and are not assumed, since the picker's row names are
        // built from them further down.
        const int first = state->controls()->audioTracks().at(0).toMap().value(QStringLiteral("id")).toInt();
        const int second = state->controls()->audioTracks().at(1).toMap().value(QStringLiteral("id")).toInt();
        QCOMPARE(state->controls()->currentAudioTrackId(), first);
        auto *audioButton = screen.find(QStringLiteral("playerAudioButton"));
        QVERIFY(audioButton && audioButton->isVisible());

        // Playing past 1.5 s gives the picture some video to show, and restarting the hide
        // countdown keeps the controls on it.
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine()->position() > 1500, 10000);
        state->controls()->resetHideTimer();
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/controls.png")));

        click(screen, screen.find(QStringLiteral("playerSpeedButton")));
        QTRY_VERIFY(screen.find(QStringLiteral("playerSpeedPicker")));
        // The picker fades in, so a grab before full opacity would record it half transparent.
        QTRY_COMPARE(screen.find(QStringLiteral("playerSpeedPicker"))->opacity(), 1.0);
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/speed-picker.png")));
        click(screen, screen.find(QStringLiteral("speedRow_1.25x")));
        QCOMPARE(state->controls()->speed(), 1.25);
        QTRY_COMPARE(state->session()->engine()->speed(), 1.25);

        click(screen, audioButton);
        QTRY_VERIFY(screen.find(QStringLiteral("playerAudioPicker")));
        QTRY_COMPARE(screen.find(QStringLiteral("playerAudioPicker"))->opacity(), 1.0);
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/audio-picker.png")));
        click(screen, screen.find(QStringLiteral("audioRow_%1").arg(second)));
        QTRY_COMPARE_WITH_TIMEOUT(state->controls()->currentAudioTrackId(), second, 5000);
        // No polling is needed here: the wait above has already seen the second track become the
        // current one.
        QCOMPARE(state->session()->engine()->currentAudioTrack().title, QStringLiteral("English"));

        // One absolute and one relative change: 40 from the slider plus a step of 5 must reach the
        // engine as 45.
        state->controls()->volumeSliderMoved(40);
        state->controls()->adjustVolume(5);
        QTRY_COMPARE(state->session()->engine()->volume(), 45.0);
        // The track change makes the player fill its buffer again: on a busy machine that took
        // longer than 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(!state->session()->isBuffering(), 20000);
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/level.png")));

        click(screen, screen.find(QStringLiteral("playerLockButton")));
        QVERIFY(state->controls()->locked());
        QTRY_VERIFY(!screen.find(QStringLiteral("playerControls"))->isVisible());
        // The wait above covers only the controls' own visibility; this runs the event loop a
        // little longer before the grab.
        QTest::qWait(300);
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/locked.png")));
        state->controls()->toggleLock();
        state->leave();
    }

    void oneTrackShowsNoAudioButton()
    {
        const QVariantMap argument = route(3, QStringLiteral("short.mp4"));
        m_rig.nav.push(QStringLiteral("/player"), argument);
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), argument}}, QSize(960, 540));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine() && state->session()->engine()->isPlaying(), 15000);
        // Its one track has neither title nor language: nothing to choose from.
        QTRY_COMPARE_WITH_TIMEOUT(state->session()->engine()->audioTracks().size(), 1, 10000);
        // The engine has one track, but the controls may leave an unlabelled one out of their
        // list, so both 0 and 1 are right.
        QVERIFY(state->controls()->audioTracks().size() <= 1);
        QVERIFY(!state->controls()->audioButtonShown());
        QVERIFY(!screen.find(QStringLiteral("playerAudioButton"))->isVisible());
        state->leave();
    }
};

QTEST_MAIN(TestPlayerControlsLibmpv)
#include "test_player_controls_libmpv.moc"
