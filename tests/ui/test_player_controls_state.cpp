// The player controls every player shares, over a playback session with the fake engine and a
// fake clock, without any player screen: the overlay hiding on the injected clock and waking on
// movement, the lock holding back gestures, pickers and keys, clamped levels and speed, the
// levels stored and restored, the keys acting only while their route is on top, Escape asking
// the owner to leave after an open panel, full screen, the keys given back on closing, and
// controls that are never started (a reel card's play/pause and progress bar).
#include "data/playback/player_controls.h"
#include "data/playback/player_prefs.h"
#include "foundation/preferences.h"
#include "platform/keep_awake.h"
#include "presentation/media/player_controls_state.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/navigation_provider.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace nivra::test;

namespace {

const QString kRoute = QStringLiteral("/room");

// A playing session and its controls; preferences and the route stack outlive each player.
struct Rig
{
    FakeClock clock;
    NullKeepAwake lock;
    Preferences preferences;
    PlayerPrefs prefs{&preferences};
    NavigationProvider nav;
    QList<bool> fullscreenRequests;
    QPointer<FakeMediaEngine> engine;
    std::unique_ptr<PlaybackSession> session;
    std::unique_ptr<PlayerControlsState> controls;
    // What a player sets beyond the common setup (a room's options).
    std::function<void(PlayerControlsState::Setup &)> configure;

    Rig() { open(); }
    explicit Rig(std::function<void(PlayerControlsState::Setup &)> options)
        : configure(std::move(options))
    {
        open();
    }

    void open()
    {
        controls.reset();
        session = std::make_unique<PlaybackSession>();
        PlaybackSession::Setup playback;
        playback.clock = &clock;
        playback.keepAwake = &lock;
        playback.createEngine = [this] {
            engine = new FakeMediaEngine;
            engine->openDuration = 600000;
            return engine.data();
        };
        session->start(playback);
        controls = std::make_unique<PlayerControlsState>(session.get());
        PlayerControlsState::Setup setup;
        setup.clock = &clock;
        setup.prefs = &prefs;
        setup.navigation = &nav;
        setup.routeName = kRoute;
        setup.setFullscreen = [this](bool on) {
            fullscreenRequests << on;
            return true;
        };
        if (configure)
            configure(setup);
        controls->start(setup);
        if (nav.pushedRouteText() != kRoute)
            nav.push(kRoute, {});
        PlaybackSession::OpenRequest request;
        request.source = QStringLiteral("https://cdn.example.com/v/room.mp4");
        await(session->open(request));
    }

    void advance(qint64 ms, qint64 step = 50)
    {
        for (qint64 done = 0; done < ms; done += step) {
            clock.advance(std::min(step, ms - done));
            QCoreApplication::processEvents();
        }
    }
};

// A key press through the application-wide handlers, as the window delivers it.
bool key(int k)
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    return HardwareKeyboard::instance()->dispatch(event);
}

} // namespace

class TestPlayerControlsState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // ---- showing and hiding ----

    void theControlsHideOnTheClockAndWakeOnMovement()
    {
        Rig rig;
        QVERIFY(rig.controls->controlsShown());
        rig.controls->resetHideTimer();
        rig.clock.advance(2999);
        QVERIFY(rig.controls->controlsShown());
        rig.clock.advance(1);
        // Fading out: still laid out for the fade, then gone.
        QVERIFY(!rig.controls->controlsShown());
        QVERIFY(rig.controls->controlsVisible());
        rig.clock.advance(159);
        QVERIFY(rig.controls->controlsVisible());
        rig.clock.advance(1);
        QVERIFY(!rig.controls->controlsVisible());

        // A movement under 2 px is not one; from 2 px the controls wake and hide 3 s later.
        rig.controls->pointerMoved(400, 300);
        QVERIFY(rig.controls->controlsShown());
        QVERIFY(rig.controls->hideTimerActive());
        rig.clock.advance(3160);
        QVERIFY(!rig.controls->controlsVisible());
        rig.controls->pointerMoved(401, 300);
        QVERIFY(!rig.controls->controlsVisible());
        rig.controls->pointerMoved(402, 300);
        QVERIFY(rig.controls->controlsVisible());

        // An open picker keeps nothing open once the controls have faded.
        rig.controls->toggleSpeedPicker();
        QVERIFY(rig.controls->speedPickerOpen());
        rig.clock.advance(3160);
        QVERIFY(!rig.controls->speedPickerOpen());
    }

    void aTapTogglesTheControlsAndADoubleTapPlayback()
    {
        Rig rig;
        QVERIFY(rig.engine->isPlaying());
        rig.controls->videoTapped();
        QVERIFY(!rig.controls->controlsShown());
        rig.clock.advance(299);
        rig.controls->videoTapped();
        QVERIFY(rig.controls->controlsShown());
        QVERIFY(!rig.engine->isPlaying());
        QVERIFY(!rig.session->isPlaying());
    }

    // A press on the video and its moves: under the system's drag distance a tap; the first
    // direction past it fixes the drag until release, which starts where the pointer passed
    // the distance (the title player) or where it was pressed (the room's option). A cancel
    // ends a drag and is never a tap.
    void theDragClassifierSortsTapsAndDrags_data()
    {
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<bool>("startsAtPress");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("calls");
        const double d = QGuiApplication::styleHints()->startDragDistance();
        const QString past = QString::number(100 + d);
        const QList<QPointF> across{{100 + d, 101}, {160, 101}};
        const QList<QPointF> down{{101, 100 + d}, {101, 200}};
        QTest::newRow("tap") << QList<QPointF>{{101, 101}} << false << false << QStringList{QStringLiteral("tap")};
        QTest::newRow("cancelled tap") << QList<QPointF>{{101, 101}} << false << true << QStringList{};
        QTest::newRow("seek from the threshold") << across << false << false
                                                 << QStringList{"h-start " + past, "h " + past, QStringLiteral("h 160"), QStringLiteral("h-end")};
        QTest::newRow("seek from the press") << across << true << false
                                             << QStringList{QStringLiteral("h-start 100"), "h " + past, QStringLiteral("h 160"), QStringLiteral("h-end")};
        QTest::newRow("cancelled seek") << across << true << true
                                        << QStringList{QStringLiteral("h-start 100"), "h " + past, QStringLiteral("h 160"), QStringLiteral("h-end")};
        QTest::newRow("level from the threshold") << down << false << false
                                                  << QStringList{"v-start 101," + past, "v " + past, QStringLiteral("v 200"), QStringLiteral("v-end")};
        QTest::newRow("level from the press") << down << true << false
                                              << QStringList{QStringLiteral("v-start 100,100"), "v " + past, QStringLiteral("v 200"), QStringLiteral("v-end")};
    }

    void theDragClassifierSortsTapsAndDrags()
    {
        QFETCH(QList<QPointF>, moves);
        QFETCH(bool, startsAtPress);
        QFETCH(bool, cancel);
        QFETCH(QStringList, calls);
        QStringList seen;
        const auto n = [](double v) { return QString::number(v); };
        VideoDragClassifier drag({[&](double x) { seen << "h-start " + n(x); },
                                  [&](double x, double w) {
                                      QCOMPARE(w, 1000.0);
                                      seen << "h " + n(x);
                                  },
                                  [&] { seen << QStringLiteral("h-end"); },
                                  [&](double x, double y, double w) {
                                      QCOMPARE(w, 1000.0);
                                      seen << "v-start " + n(x) + "," + n(y);
                                  },
                                  [&](double y, double h) {
                                      QCOMPARE(h, 800.0);
                                      seen << "v " + n(y);
                                  },
                                  [&] { seen << QStringLiteral("v-end"); },
                                  [&] { seen << QStringLiteral("tap"); }},
                                 startsAtPress);
        drag.pressed(100, 100);
        for (const QPointF &p : std::as_const(moves))
            drag.moved(p.x(), p.y(), 1000, 800);
        if (cancel)
            drag.canceled();
        else
            drag.released();
        QCOMPARE(seen, calls);
        QCOMPARE(drag.mode(), VideoDragClassifier::Mode::None);
    }

    // ---- the lock ----

    void theLockHoldsBackGesturesAndKeys()
    {
        Rig rig;
        rig.engine->emitPosition(60000);
        rig.controls->toggleLock();
        QVERIFY(rig.controls->locked());
        QVERIFY(!rig.controls->controlsShown());
        rig.engine->clearCalls();

        // Taps, drags, the timeline and the pickers do nothing.
        rig.controls->videoTapped();
        rig.clock.advance(100);
        rig.controls->videoTapped();
        rig.controls->horizontalDragStarted(0);
        rig.controls->horizontalDragMoved(1280, 1280);
        rig.controls->horizontalDragEnded();
        rig.controls->verticalDragStarted(1000, 800, 1280);
        rig.controls->verticalDragMoved(0, 800);
        rig.controls->verticalDragEnded();
        rig.controls->timelineTapped(500, 1000);
        rig.controls->timelineDragStarted();
        rig.controls->timelineDragMoved(900, 1000);
        rig.controls->timelineDragEnded();
        rig.controls->toggleSpeedPicker();
        rig.controls->toggleAudioPicker();
        QVERIFY(!rig.controls->seekDragging());
        QVERIFY(!rig.controls->speedPickerOpen());
        QVERIFY(!rig.controls->audioPickerOpen());
        QCOMPARE(rig.controls->volume(), 100.0);
        QCOMPARE(rig.controls->brightness(), 1.0);

        // Every key-down is swallowed and does nothing, the lock's own key included.
        for (int k : {Qt::Key_Space, Qt::Key_Right, Qt::Key_Up, Qt::Key_M, Qt::Key_F, Qt::Key_L, Qt::Key_Escape})
            QVERIFY2(key(k), qPrintable(QString::number(k)));
        QCoreApplication::processEvents();
        QVERIFY(rig.controls->locked());
        QVERIFY(!rig.controls->muted());
        QVERIFY(!rig.controls->isFullscreen());
        QVERIFY(rig.engine->calls().isEmpty());
        QVERIFY(rig.engine->isPlaying());
        QCOMPARE(rig.session->position(), 60000);

        // A movement shows the lock button alone, for 2 s.
        rig.controls->pointerMoved(10, 10);
        QVERIFY(rig.controls->lockButtonShown());
        QVERIFY(!rig.controls->controlsShown());
        rig.clock.advance(2000);
        QVERIFY(!rig.controls->lockButtonShown());

        // Only the button unlocks; then the same gestures act again.
        rig.controls->toggleLock();
        QVERIFY(!rig.controls->locked());
        QVERIFY(rig.controls->controlsShown());
        rig.controls->timelineTapped(500, 1000);
        QCOMPARE(rig.engine->calls(), QStringList{QStringLiteral("seek 300000")});
        QVERIFY(key(Qt::Key_Space));
        QVERIFY(!rig.engine->isPlaying());
    }

    // ---- levels and speed ----

    void levelsAndSpeedAreClamped_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("speed above") << QStringLiteral("speed") << 8.0 << 2.0;
        QTest::newRow("speed below") << QStringLiteral("speed") << 0.0 << 0.5;
        QTest::newRow("speed in range") << QStringLiteral("speed") << 1.25 << 1.25;
        QTest::newRow("speed not a number") << QStringLiteral("speed") << nan << 1.0;
        QTest::newRow("volume above") << QStringLiteral("volume") << 250.0 << 100.0;
        QTest::newRow("volume below") << QStringLiteral("volume") << -3.0 << 0.0;
        QTest::newRow("volume not a number") << QStringLiteral("volume") << nan << 0.0;
        QTest::newRow("brightness above") << QStringLiteral("brightness") << 3.0 << 1.0;
        QTest::newRow("brightness below") << QStringLiteral("brightness") << -1.0 << 0.0;
        QTest::newRow("brightness not a number") << QStringLiteral("brightness") << nan << 1.0;
        QTest::newRow("volume key at the top") << QStringLiteral("volume key") << 5.0 << 100.0;
        QTest::newRow("volume drag past the top") << QStringLiteral("volume drag") << -400.0 << 100.0;
        QTest::newRow("brightness drag past the bottom") << QStringLiteral("brightness drag") << 1600.0 << 0.0;
    }

    void levelsAndSpeedAreClamped()
    {
        QFETCH(QString, control);
        QFETCH(double, value);
        QFETCH(double, expected);
        Rig rig;
        PlayerControlsState *c = rig.controls.get();
        if (control == QLatin1String("speed")) {
            c->setSpeed(value);
            QCOMPARE(c->speed(), expected);
            QCOMPARE(rig.session->speed(), expected);
            QCOMPARE(rig.engine->speed(), expected);
        } else if (control == QLatin1String("volume")) {
            c->volumeSliderReleased(value);
            QCOMPARE(c->volume(), expected);
            QCOMPARE(rig.engine->volume(), expected);
            QCOMPARE(rig.prefs.volume(), std::optional<double>(expected));
            QCOMPARE(c->muted(), expected == 0.0);
        } else if (control == QLatin1String("brightness")) {
            c->brightnessSliderReleased(value);
            QCOMPARE(c->brightness(), expected);
            QCOMPARE(rig.prefs.brightness(), std::optional<double>(expected));
        } else if (control == QLatin1String("volume key")) {
            c->adjustVolume(value);
            QCOMPARE(c->volume(), expected);
            QCOMPARE(c->levelText(), QStringLiteral("۱۰۰٪"));
        } else if (control == QLatin1String("volume drag")) {
            c->volumeSliderReleased(50);
            // From the bottom of an 800 px window, right half.
            c->verticalDragStarted(1000, 400, 1280);
            c->verticalDragMoved(value, 800);
            QCOMPARE(c->volume(), expected);
            QVERIFY(c->levelShown());
            QVERIFY(!c->levelIsBrightness());
        } else {
            c->verticalDragStarted(100, 0, 1280);
            c->verticalDragMoved(value, 800);
            QCOMPARE(c->brightness(), expected);
            QVERIFY(c->levelIsBrightness());
            QCOMPARE(c->levelText(), QStringLiteral("۰٪"));
        }
    }

    void storedLevelsComeBackWithTheNextPlayer()
    {
        Rig rig;
        rig.controls->volumeSliderReleased(60);
        rig.controls->brightnessSliderReleased(0.4);
        rig.controls->toggleMute();
        QCOMPARE(rig.engine->volume(), 0.0);
        QCOMPARE(rig.prefs.muted(), std::optional<bool>(true));

        rig.open();
        QVERIFY(rig.controls->muted());
        QCOMPARE(rig.engine->volume(), 0.0);
        QCOMPARE(rig.controls->brightness(), 0.4);
        // Unmuting returns to the stored volume.
        rig.controls->toggleMute();
        QCOMPARE(rig.engine->volume(), 60.0);
        // The speed is the session's: a new one starts at the normal rate.
        QCOMPARE(rig.controls->speed(), 1.0);
    }

    // A player whose engine is replaced (a room) keeps its volume in the engine and applies the
    // stored levels to each new engine; the title player keeps its own. Steps: "stored V" and
    // "stored mute V" (the store before the player opens), "reopen" (a new player), "restore",
    // "engine V" (the engine's volume set elsewhere), "new engine" (replaced, then restored),
    // "M" (mute), "up" (+5). Then the engine's volume calls after opening, the controls'
    // volume and mute, and the stored "volume/muted".
    void levelsPerEngineOrTheControlsOwn_data()
    {
        QTest::addColumn<bool>("perEngine");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("stored");

        QTest::newRow("per engine: a stored mute only silences; unmuting goes to full volume and stores it")
            << true << QStringList{"stored mute 40", "reopen", "restore", "M"} << QStringList{"volume 0", "volume 100"} << 100.0
            << false << "100/false";
        QTest::newRow("own: a stored mute unmutes to the stored volume, storing the flag alone")
            << false << QStringList{"stored mute 40", "reopen", "M"} << QStringList{"volume 40"} << 40.0 << false << "40/false";
        QTest::newRow("per engine: nothing is read before the owner restores")
            << true << QStringList{"stored 40", "reopen"} << QStringList{} << 100.0 << false << "40/-";
        QTest::newRow("per engine: the volume is the engine's, also when set elsewhere")
            << true << QStringList{"engine 30", "up"} << QStringList{"volume 35"} << 35.0 << false << "-/-";
        QTest::newRow("own: an engine's volume set elsewhere is not the controls'")
            << false << QStringList{"engine 30", "up"} << QStringList{"volume 100"} << 100.0 << false << "-/-";
        QTest::newRow("per engine: each new engine gets the stored levels")
            << true << QStringList{"stored 40", "new engine"} << QStringList{"volume 40"} << 40.0 << false << "40/-";
    }

    void levelsPerEngineOrTheControlsOwn()
    {
        QFETCH(bool, perEngine);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        QFETCH(double, volume);
        QFETCH(bool, muted);
        QFETCH(QString, stored);

        Rig rig([perEngine](PlayerControlsState::Setup &setup) {
            setup.levelsPerEngine = perEngine;
            setup.storesVolumeOnUnmute = perEngine;
        });
        rig.engine->clearCalls();
        for (const QString &step : std::as_const(steps)) {
            const QStringList w = step.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("stored")) {
                rig.prefs.setVolume(w.constLast().toDouble());
                if (w[1] == QLatin1String("mute"))
                    rig.prefs.setMuted(true);
            } else if (step == QLatin1String("reopen")) {
                rig.open();
                rig.engine->clearCalls();
            } else if (step == QLatin1String("restore")) {
                rig.controls->restoreLevels();
            } else if (w[0] == QLatin1String("engine")) {
                rig.engine->setVolume(w[1].toDouble());
                rig.engine->clearCalls();
            } else if (step == QLatin1String("new engine")) {
                rig.session->replaceEngine();
                rig.controls->restoreLevels();
            } else if (step == QLatin1String("M")) {
                rig.controls->toggleMute();
            } else if (step == QLatin1String("up")) {
                rig.controls->adjustVolume(5);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
        QCOMPARE(rig.engine->calls().filter(QStringLiteral("volume")), calls);
        QCOMPARE(rig.controls->volume(), volume);
        QCOMPARE(rig.controls->muted(), muted);
        const auto text = [](const auto &v) { return v ? QVariant(*v).toString() : QStringLiteral("-"); };
        QCOMPARE(text(rig.prefs.volume()) + QLatin1Char('/') + text(rig.prefs.muted()), stored);
    }

    // What an owner takes over on the video and the timeline: the pointer while it refuses
    // gestures (an error panel), the double tap's play/pause, and its own times and seeks (a
    // room): the drag on the video counted from the press and bounded by the owner, the bar's
    // target truncated, nothing while it refuses seeking, the times in its own writing.
    void theOwnerTakesTheGesturesAndTheTimelineItAsksFor()
    {
        bool gestures = false;
        bool seeking = false;
        int plays = 0;
        QList<qint64> seeks;
        Rig rig([&](PlayerControlsState::Setup &setup) {
            setup.takesGestures = [&gestures] { return gestures; };
            setup.playPause = [&plays] { ++plays; };
            setup.dragsFromPress = true;
            setup.timeline = PlayerControlsState::Setup::Timeline{
                .position = [] { return qint64(60000); },
                .duration = [] { return qint64(100000); },
                .buffered = [] { return qint64(70000); },
                .seeks = [&seeking] { return seeking; },
                .seekTo = [&seeks](qint64 ms) { seeks << ms; },
                .bound = [](qint64 ms) { return std::max<qint64>(0, ms); },
                .timeText = [](qint64 ms) { return QStringLiteral("t") + QString::number(ms); },
            };
        });
        rig.engine->clearCalls();

        rig.controls->videoTapped();
        rig.controls->verticalDragStarted(1000, 600, 1280);
        rig.controls->verticalDragMoved(400, 800);
        QVERIFY(rig.controls->controlsShown());
        QCOMPARE(rig.controls->volume(), 100.0);

        gestures = true;
        rig.controls->videoTapped();
        rig.clock.advance(100);
        rig.controls->videoTapped();
        QCOMPARE(plays, 1);
        QVERIFY(rig.engine->calls().filter(QStringLiteral("pause")).isEmpty());

        QCOMPARE(rig.controls->positionMsValue(), 60000.0);
        QCOMPARE(rig.controls->bufferedMsValue(), 70000.0);
        QCOMPARE(rig.controls->positionText(), QStringLiteral("t60000"));
        QCOMPARE(rig.controls->durationText(), QStringLiteral("t100000"));

        const double d = QGuiApplication::styleHints()->startDragDistance();
        const auto swipe = [&] {
            rig.controls->videoPressed(100, 100);
            rig.controls->videoMoved(100 + d, 100, 1280, 800);
            rig.controls->videoMoved(740, 100, 1280, 800);
        };
        swipe();
        rig.controls->timelineTapped(1, 2);
        rig.controls->timelineDragStarted();
        QVERIFY(!rig.controls->seekDragging());
        rig.controls->videoReleased();
        QVERIFY(seeks.isEmpty());

        seeking = true;
        // Half the window from the press is 90 s on from 1:00, past the end: the owner's bound
        // lets it be.
        swipe();
        QVERIFY(rig.controls->seekDragging());
        QCOMPARE(rig.controls->seekDragMs(), 150000);
        rig.controls->videoReleased();
        QVERIFY(!rig.controls->seekDragging());
        rig.controls->timelineTapped(2, 3);
        QCOMPARE(seeks, (QList<qint64>{150000, 66666}));
        QVERIFY(rig.engine->calls().filter(QStringLiteral("seek")).isEmpty());
    }

    // ---- keys ----

    void keysActOnlyWhileTheirRouteIsOnTop()
    {
        Rig rig;
        rig.engine->emitPosition(30000);
        rig.engine->clearCalls();
        QVERIFY(key(Qt::Key_Right));
        QCOMPARE(rig.engine->calls(), QStringList{QStringLiteral("seek 40000")});
        QVERIFY(key(Qt::Key_F));
        QVERIFY(rig.controls->isFullscreen());
        QVERIFY(!key(Qt::Key_A));

        rig.nav.push(QStringLiteral("/movie"), 12);
        rig.engine->clearCalls();
        QVERIFY(!key(Qt::Key_Space));
        QVERIFY(!key(Qt::Key_Escape));
        QVERIFY(rig.engine->calls().isEmpty());
        rig.nav.pop();
        QVERIFY(key(Qt::Key_Space));
        QVERIFY(!rig.engine->isPlaying());
    }

    void escapeClosesAPanelFirstThenAsksToLeave()
    {
        Rig rig;
        rig.controls->toggleFullscreen();
        bool panelOpen = true;
        rig.controls->setPanelCloser([&panelOpen] {
            const bool was = panelOpen;
            panelOpen = false;
            return was;
        });
        QSignalSpy exit(rig.controls.get(), &PlayerControlsState::exitRequested);
        QVERIFY(key(Qt::Key_Escape));
        QCoreApplication::processEvents();
        QVERIFY(!panelOpen);
        QCOMPARE(exit.count(), 0);
        QVERIFY(rig.engine->isPlaying());
        QVERIFY(rig.controls->isFullscreen());

        // The next Escape leaves full screen and pauses at once; leaving is asked once the key
        // event is over.
        QVERIFY(key(Qt::Key_Escape));
        QVERIFY(!rig.controls->isFullscreen());
        QVERIFY(!rig.engine->isPlaying());
        QCOMPARE(exit.count(), 0);
        QTRY_COMPARE(exit.count(), 1);
        QCOMPARE(rig.fullscreenRequests, (QList<bool>{true, false}));
    }

    void closingGivesTheKeysBackAndLeavesFullScreen()
    {
        Rig rig;
        rig.controls->toggleFullscreen();
        QVERIFY(key(Qt::Key_M));
        QVERIFY(rig.controls->muted());
        rig.controls->dispose();
        QCOMPARE(rig.fullscreenRequests, (QList<bool>{true, false}));
        QVERIFY(!rig.controls->isFullscreen());
        QVERIFY(!key(Qt::Key_M));
        QVERIFY(rig.controls->muted());
        // Controls over a closed session take no more input either.
        rig.open();
        rig.session->dispose();
        QVERIFY(!rig.controls->keysActive());
        QVERIFY(!key(Qt::Key_L));
        const bool muted = rig.controls->muted();
        rig.controls->toggleMute();
        rig.controls->toggleLock();
        QCOMPARE(rig.controls->muted(), muted);
        QVERIFY(!rig.controls->locked());
    }

    // A reel card's controls, never started: play/pause and the timeline act on the session,
    // nothing else does, and no key reaches them.
    void controlsWithoutAnOverlayOnlyPlayAndSeek()
    {
        FakeClock clock;
        FakeMediaEngine engine;
        engine.openDuration = 12000;
        QVERIFY(await(engine.open(QStringLiteral("https://cdn.example.com/v/reel.mp4"))));
        PlaybackSession session;
        PlaybackSession::Setup playback;
        playback.clock = &clock;
        playback.borrowsEngine = true;
        playback.keepsAwake = false;
        session.start(playback);
        session.follow(&engine);
        PlayerControlsState controls(&session);
        QVERIFY(!controls.overlay());

        controls.playPause();
        QVERIFY(engine.isPlaying());
        QVERIFY(!key(Qt::Key_Space));
        QVERIFY(!key(Qt::Key_M));
        QVERIFY(engine.isPlaying());
        QVERIFY(!controls.muted());
        controls.timelineTapped(100, 200);
        QTRY_COMPARE(engine.calls().filter(QStringLiteral("seek")), QStringList{QStringLiteral("seek 6000")});
        QCOMPARE(controls.positionMsValue(), 6000.0);
        controls.playPause();
        QVERIFY(!engine.isPlaying());
    }
};

QTEST_MAIN(TestPlayerControlsState)
#include "test_player_controls_state.moc"
