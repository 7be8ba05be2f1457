// The player's controls wired to its state with the fake engine and a fake clock: volume,
// mute and brightness stored and restored (unmuting a player that opened muted returns to the
// stored volume), the key table through the application-wide key handler and when it lets
// keys through, Escape leaving full screen and the player once, seeking by timeline and drags,
// speed across an episode change and a new player, the audio button and picker, the lock,
// clamped picker values, and the controls drawn by the screen's QML.
#include "presentation/shell/screen_context.h"
#include "data/api/api_service.h"
#include "data/playback/player_controls.h"
#include "data/playback/player_prefs.h"
#include "features/player/presentation/player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "data/session/auth_provider.h"
#include "foundation/credential_store.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "fake_clock.h"
#include "services_rig.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Checks the player's state and controls without real media or real time. A Rig joins services,
// navigation, a toast and a fake engine that records its calls as text, and most tests call the
// controls directly, then compare those calls, the engine's levels and the stored preferences. The
// later tests build the QML and send real mouse and key events to its window. Timers on the fake
// clock fire only when a test advances it, usually through Rig::advance() or until(). The key
// handlers and the root navigator are application-wide, so whatever a test adds there it must
// remove before its objects go.
const QString kUrl = QStringLiteral("https://cdn.example.com/v/title.mp4");

// The plain title is opened by its own link; the series form goes with an `episode_id` in the
// route argument.
Movie titleMovie(bool series = false)
{
    Movie m;
    m.id = 40;
    m.title = QStringLiteral("عنوان");
    m.videoUrl = kUrl;
    m.isSeries = series;
    return m;
}

// Services shared by the players of one test (so stored levels carry over to the next player).
class Rig : public nivra::test::ServicesRig
{
public:
    // Tests that need answers from a server pass the dev server's origin here; the others do with
    // the default.
    explicit Rig(const QString &origin = QStringLiteral("http://127.0.0.1:9"))
        : ServicesRig(origin, std::nullopt)
    {
    }

    // What the players made while it is in place (a ScreenContextScope) work with.
    ScreenContext context()
    {
        // Starts from the real services and then replaces what a test wants to watch. The
        // functions below capture the rig, so the context must not be used after the rig is gone.
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.navigationObject = &nav;
        ctx.keepAwake = &lock;
        ctx.currentUserId = [] { return std::optional<qint64>(); };
        ctx.toast = &toast;
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            // Ten minutes, in ms. The expected seek targets below are computed from it: a quarter
            // of the timeline is 150000.
            e->openDuration = 600000;
            // The rig points at the engine made last and does not delete it; being a QPointer,
            // `engine` turns null when that engine is destroyed.
            engine = e;
            return e;
        };
        // Every request is recorded, refused ones included, so a test can compare the whole
        // sequence. The return value tells the player whether the window followed.
        ctx.setFullscreen = [this](bool on) {
            fullscreenRequests << on;
            return fullscreenWorks;
        };
        return ctx;
    }
    // A player that reads the rig's context as its screen context.
    void make()
    {
        // The context is in place only while the state is constructed and is taken away when
        // make() returns. A test whose QML makes the state itself has to hold a scope of its own.
        const ScreenContextScope scope(context());
        state = std::make_unique<PlayerScreenState>();
    }

    // Takes a player from the route to playing. The route is pushed first because the controls
    // take keys only while the player is on top. The returned pointer belongs to `state` and
    // dangles after close() or the next make().
    PlayerScreenState *open(const Movie &m = titleMovie())
    {
        const QVariantMap argument{{QStringLiteral("movie"), QVariant::fromValue(m)}, {QStringLiteral("user_selected_link"), true}};
        nav.push(QStringLiteral("/player"), argument);
        make();
        state->start(PlayerScreenState::fromRouteArgument(argument));
        // The result is not checked here: after 10 s of fake time the player is returned even if
        // it does not play.
        until([this] { return engine && engine->isPlaying(); });
        return state.get();
    }

    // The state goes first, then one second of fake time lets anything it left scheduled run. The
    // route is popped only if it is still on top, since a player that has left may have popped it
    // already.
    void close()
    {
        state.reset();
        advance(1000);
        if (nav.pushedRouteText() == QStringLiteral("/player"))
            nav.pop();
    }

    // Moves the clock in small steps and handles events after each, so that timers due on the way
    // and the calls they queue run in turn: advance(120) goes 50, 50, 20. `step` must be above 0,
    // or the loop does not end.
    void advance(qint64 ms, qint64 step = 50)
    {
        for (qint64 done = 0; done < ms; done += step) {
            clock.advance(std::min(step, ms - done));
            QCoreApplication::processEvents();
        }
    }

    // Tests the condition before each step, so one that already holds costs no time, and once more
    // after the last. The default is 200 rounds of 50 ms, 10 s on the fake clock but very little
    // real time. A condition that depends on network answers must therefore wait a little itself.
    template<typename F>
    bool until(F cond, int rounds = 200)
    {
        for (int i = 0; i < rounds; ++i) {
            if (cond())
                return true;
            advance(50);
        }
        return cond();
    }

    PlayerPrefs *prefs() const { return services->stores()->playerPrefs(); }

    NavigationProvider nav;
    NullKeepAwake lock;
    QPointer<FakeMediaEngine> engine;
    QList<bool> fullscreenRequests;
    bool fullscreenWorks = true;
    AppToast toast{&clock};
    // Declared last, so the player is destroyed first, while the navigation, the lock and the
    // toast it was given still exist.
    std::unique_ptr<PlayerScreenState> state;
};

// A key press (or release) through the application-wide handlers, as the window delivers it.
bool key(int k, QEvent::Type type = QEvent::KeyPress, bool autoRepeat = false)
{
    // The result is what the tests go by: true means a handler took the key, false that it is let
    // through. The event goes straight to the handlers, so no window or focus is needed.
    QKeyEvent event(type, k, Qt::NoModifier, QString(), autoRepeat);
    return HardwareKeyboard::instance()->dispatch(event);
}

} // namespace

// Each test builds its own rig and so starts with no stored levels. Carrying over to a next player
// is tested by opening two players on one rig.
class TestPlayerControlsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // ---- volume, mute, brightness ----

    void muteAndUnmuteReturnToTheVolume()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        s->controls()->volumeSliderReleased(60);
        QCOMPARE(rig.engine->volume(), 60.0);
        // Muting sends volume 0 to the engine, while the 60 is remembered for the second toggle.
        // The flag is stored on both toggles.
        s->controls()->toggleMute();
        QVERIFY(s->controls()->muted());
        QCOMPARE(rig.engine->volume(), 0.0);
        QCOMPARE(rig.prefs()->muted(), std::optional<bool>(true));
        s->controls()->toggleMute();
        QVERIFY(!s->controls()->muted());
        QCOMPARE(rig.engine->volume(), 60.0);
        QCOMPARE(rig.prefs()->muted(), std::optional<bool>(false));
    }

    // The levels are stored before the player opens, because it takes them over then. This engine
    // has never been at 60, so the volume after unmuting can only come from the store. Brightness
    // is restored whether muted or not.
    void openedMutedUnmutesToTheStoredVolume()
    {
        Rig rig;
        rig.prefs()->setVolume(60);
        rig.prefs()->setMuted(true);
        rig.prefs()->setBrightness(0.4);
        PlayerScreenState *s = rig.open();
        QVERIFY(s->controls()->muted());
        QCOMPARE(rig.engine->volume(), 0.0);
        QCOMPARE(s->controls()->brightness(), 0.4);
        s->controls()->toggleMute();
        QCOMPARE(rig.engine->volume(), 60.0);
        QVERIFY(!s->controls()->muted());
    }

    void arrowKeysFollowTheMuteRule()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        s->controls()->toggleMute();
        QVERIFY(key(Qt::Key_Up));
        // A muted player counts as being at 0, so one step up gives 0 + 5 = 5 and not a step from
        // the volume before muting.
        QCOMPARE(rig.engine->volume(), 5.0);
        QVERIFY(!s->controls()->muted());
        QVERIFY(s->controls()->levelShown());
        QCOMPARE(s->controls()->levelText(), QStringLiteral("۵٪"));
        // From 3, a step of 5 down would be -2. It stops at 0, and reaching 0 sets the mute flag.
        s->controls()->volumeSliderMoved(3);
        QVERIFY(key(Qt::Key_Down));
        QCOMPARE(rig.engine->volume(), 0.0);
        QVERIFY(s->controls()->muted());
        // The keys store nothing.
        QCOMPARE(rig.prefs()->volume(), std::nullopt);
        // Two presses 1 s apart keep the indicator until 1.2 s after the second.
        rig.advance(1000);
        // The Down press was at 0 ms and this one is at 1000. At 2150 ms the indicator is still
        // up, though the first press alone would have ended it at 1200; at 2250 ms, 1250 after the
        // second press, it is gone.
        QVERIFY(key(Qt::Key_Up));
        rig.advance(1150);
        QVERIFY(s->controls()->levelShown());
        rig.advance(100);
        QVERIFY(!s->controls()->levelShown());
    }

    void storedLevelsCarryToTheNextPlayer()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        // The slider at 0 stores volume 0 and the mute flag.
        s->controls()->volumeSliderStarted();
        s->controls()->volumeSliderReleased(0);
        QVERIFY(s->controls()->muted());
        s->controls()->brightnessSliderReleased(0.4);
        // The reset changes this player only and is not stored: the next player below opens with
        // the 0.4 from the slider.
        s->controls()->resetBrightness();
        QCOMPARE(s->controls()->brightness(), 1.0);
        rig.close();

        s = rig.open();
        QVERIFY(s->controls()->muted());
        QCOMPARE(rig.engine->volume(), 0.0);
        QCOMPARE(s->controls()->brightness(), 0.4);
        // Unmuting with no volume to return to gives full volume.
        s->controls()->toggleMute();
        QCOMPARE(rig.engine->volume(), 100.0);
    }

    void verticalDragsChangeAndStoreTheLevels()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        s->controls()->toggleMute();
        // Right half, bottom to the middle of an 800 px window: volume 50, the mute flag cleared.
        s->controls()->verticalDragStarted(1000, 800, 1280);
        QVERIFY(!s->controls()->hideTimerActive());
        // Going from y 800 to 400 in a window 800 high is half its height, so 50 points. They are
        // added to 0 because the player is muted, and the result above 0 clears the flag.
        s->controls()->verticalDragMoved(400, 800);
        QCOMPARE(rig.engine->volume(), 50.0);
        QVERIFY(!s->controls()->muted());
        s->controls()->verticalDragEnded();
        QVERIFY(s->controls()->hideTimerActive());
        // Left half, from the top down past the bottom: brightness stops at 0.
        s->controls()->verticalDragStarted(100, 0, 1280);
        // 1200 px down over a height of 800 asks for a change of -1.5 from full brightness, which
        // is limited to 0.
        s->controls()->verticalDragMoved(1200, 800);
        QCOMPARE(s->controls()->brightness(), 0.0);
        QVERIFY(s->controls()->levelIsBrightness());
        s->controls()->verticalDragEnded();
        // The second drag touched only the brightness, so the volume of the first is still the
        // stored one.
        QCOMPARE(rig.prefs()->volume(), std::optional<double>(50));
        QCOMPARE(rig.prefs()->muted(), std::optional<bool>(false));
        QCOMPARE(rig.prefs()->brightness(), std::optional<double>(0));
    }

    void pickerAndSliderValuesAreClamped()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        s->controls()->setSpeed(8);
        QCOMPARE(s->controls()->speed(), 2.0);
        QCOMPARE(rig.engine->speed(), 2.0);
        s->controls()->setSpeed(0);
        QCOMPARE(s->controls()->speed(), 0.5);
        s->controls()->volumeSliderReleased(250);
        QCOMPARE(rig.engine->volume(), 100.0);
        // The limited value is stored, not the 250 that was passed in, so the next player cannot
        // read one out of range.
        QCOMPARE(rig.prefs()->volume(), std::optional<double>(100));
        s->controls()->brightnessSliderReleased(-1);
        QCOMPARE(s->controls()->brightness(), 0.0);
    }

    // ---- speed and audio tracks ----

    void speedSurvivesAnEpisodeChangeNotANewPlayer()
    {
        DevServerFixture fx;
        // Changing episodes needs real answers, so this rig talks to the dev server, with the demo
        // user's token set on its API.
        Rig rig(fx.origin());
        rig.services->api()->setToken(fx.demoToken());
        const QJsonObject episodes = await(rig.services->api()->getMovieEpisodes(4));
        QList<qint64> ids;
        // Episodes can come nested in seasons or as one flat list. Ids are collected from both,
        // and the test needs two of them.
        for (const QJsonValue &season : episodes.value(QStringLiteral("seasons")).toArray()) {
            for (const QJsonValue &e : season.toObject().value(QStringLiteral("episodes")).toArray())
                ids << e.toObject().value(QStringLiteral("id")).toInteger();
        }
        for (const QJsonValue &e : episodes.value(QStringLiteral("episodes")).toArray())
            ids << e.toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(ids.size() >= 2);

        // open() always passes a link the user selected, so this test builds its own argument with
        // an episode and repeats the steps of open() by hand.
        const QVariantMap argument{{QStringLiteral("movie"), QVariant::fromValue(titleMovie(true))},
                                   {QStringLiteral("episode_id"), ids.at(0)}};
        rig.nav.push(QStringLiteral("/player"), argument);
        rig.make();
        rig.state->start(PlayerScreenState::fromRouteArgument(argument));
        PlayerScreenState *s = rig.state.get();
        // The short real wait lets the server's answers arrive while until() moves only the fake
        // clock. Either a running auto-save or the resume dialog shows that the start has got far
        // enough.
        QVERIFY(rig.until([&] { QTest::qWait(5); return s->autoSaveRunning() || s->showResumeDialog(); }));
        s->controls()->setSpeed(1.5);
        // Emptied after the speed was set, so the calls checked below come from the episode change
        // alone.
        rig.engine->clearCalls();
        s->goToEpisode({{QStringLiteral("episode_id"), ids.at(1)}, {QStringLiteral("season_number"), 1}, {QStringLiteral("episode_number"), 2}});
        QVERIFY(rig.until([&] { QTest::qWait(5); return !rig.engine->calls().filter(QStringLiteral("open ")).isEmpty() && !s->session()->isLoading(); }));
        const QStringList calls = rig.engine->calls();
        // The speed must be sent again after the new file is opened: calls of `open ...`, `speed
        // 1.5` give 1 > 0. If the speed were missing, lastIndexOf() would give -1 and the check
        // would fail.
        QVERIFY2(calls.lastIndexOf(QStringLiteral("speed 1.5")) > calls.indexOf(QRegularExpression(QStringLiteral("^open "))),
                 qPrintable(calls.join(u',')));
        QCOMPARE(s->controls()->speed(), 1.5);
        rig.close();

        // The rig and its store are the same, so a speed of 1 here shows that the speed is not
        // stored. It is also sent to the engine and not just assumed.
        s = rig.open();
        QCOMPARE(s->controls()->speed(), 1.0);
        QVERIFY(rig.engine->calls().contains(QStringLiteral("speed 1")));
    }

    void audioButtonOnlyWithMoreThanOneListedTrack()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        MediaTrack titled{1, MediaTrack::kAudio, QStringLiteral("فارسی"), QStringLiteral("per"), {}, true, false, true};
        MediaTrack bare{2, MediaTrack::kAudio, {}, {}, {}, false, false, false};
        MediaTrack english{3, MediaTrack::kAudio, {}, QStringLiteral("eng"), {}, false, false, false};
        MediaTrack video{1, MediaTrack::kVideo, {}, {}, {}, true, false, true};
        // The video track is not an audio track, and the bare one has neither title nor language
        // to be listed by. That leaves one entry, too few for a button.
        rig.engine->emitTracks({video, titled, bare});
        QVERIFY(!s->controls()->audioButtonShown());
        QCOMPARE(s->controls()->audioTracks().size(), 1);
        rig.engine->emitTracks({video, titled, bare, english});
        QVERIFY(s->controls()->audioButtonShown());
        // The bare track is skipped, so index 1 is the track with id 3. Without a title its label
        // is the language code in capitals.
        QCOMPARE(s->controls()->audioTracks().at(1).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("ENG"));
        // Ids are unique only within a kind: the video track has id 1 as well.
        QCOMPARE(s->controls()->currentAudioTrackId(), 1);

        s->controls()->toggleAudioPicker();
        QVERIFY(s->controls()->audioPickerOpen());
        // Choosing a listed track does three things at once: it sends the id to the engine, makes
        // it the current one and closes the picker.
        s->controls()->selectAudioTrack(3);
        QVERIFY(rig.engine->calls().contains(QStringLiteral("aid 3")));
        QCOMPARE(s->controls()->currentAudioTrackId(), 3);
        QVERIFY(!s->controls()->audioPickerOpen());
        // An id that is not listed is not sent.
        s->controls()->selectAudioTrack(2);
        QVERIFY(!rig.engine->calls().contains(QStringLiteral("aid 2")));
    }

    // ---- seeking ----

    void timelineTapAndDragSeek()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        QCOMPARE(s->session()->duration(), 600000);
        rig.engine->clearCalls();
        // Starts the hide timer before the tap; otherwise finding it active afterwards would say
        // nothing about the tap.
        s->controls()->resetHideTimer();
        // 250 of 1000 px is a quarter, and a quarter of 600000 ms is 150000.
        s->controls()->timelineTapped(250, 1000);
        QCOMPARE(rig.engine->calls(), QStringList{QStringLiteral("seek 150000")});
        QCOMPARE(s->session()->position(), 150000);
        // A tap leaves the hide timer alone; a drag stops it and restarts it at its end.
        QVERIFY(s->controls()->hideTimerActive());

        rig.engine->clearCalls();
        s->controls()->timelineDragStarted();
        QVERIFY(s->controls()->seekDragging());
        // Before the first move, the preview starts from the current position, here the one the
        // tap has set.
        QCOMPARE(s->controls()->seekDragMs(), 150000);
        QVERIFY(!s->controls()->hideTimerActive());
        s->controls()->timelineDragMoved(500, 1000);
        s->controls()->timelineDragMoved(900, 1000);
        // Each move replaces the preview by the place under the pointer: 900 of 1000 px is 540000
        // ms. The engine gets a single seek, when the drag ends.
        QCOMPARE(s->controls()->seekDragMs(), 540000);
        // Reports of the engine while dragging do not move the preview.
        rig.engine->emitPosition(151000);
        QCOMPARE(s->controls()->seekDragMs(), 540000);
        QVERIFY(rig.engine->calls().isEmpty());
        s->controls()->timelineDragEnded();
        QCOMPARE(rig.engine->calls(), QStringList{QStringLiteral("seek 540000")});
        QVERIFY(!s->controls()->seekDragging());
        QVERIFY(s->controls()->hideTimerActive());
    }

    void horizontalDragPreviewsItsSpan()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        rig.engine->emitPosition(60000);
        rig.engine->clearCalls();
        // Across the full width: 180 s ahead, previewed only.
        s->controls()->horizontalDragStarted(0);
        // The span is relative to the position, unlike the timeline's: 60000 + 1280 / 1280 x
        // 180000 = 240000.
        s->controls()->horizontalDragMoved(1280, 1280);
        QVERIFY(s->controls()->seekDragging());
        QCOMPARE(s->controls()->seekDragMs(), 240000);
        QVERIFY(rig.engine->calls().isEmpty());
        s->controls()->horizontalDragEnded();
        QCOMPARE(rig.engine->calls(), QStringList{QStringLiteral("seek 240000")});
        // A drag that ends before any update does not seek.
        rig.engine->clearCalls();
        s->controls()->horizontalDragStarted(400);
        s->controls()->horizontalDragEnded();
        QVERIFY(rig.engine->calls().isEmpty());
        QVERIFY(s->controls()->hideTimerActive());
    }

    void doubleTapTogglesPlay()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        QVERIFY(rig.engine->isPlaying());
        s->controls()->videoTapped();
        QVERIFY(!s->controls()->controlsShown());
        // The clock is moved directly, without handling events, to place the second tap exactly.
        // At 299 ms it is still a double tap, which pauses and brings the controls back.
        rig.clock.advance(299);
        s->controls()->videoTapped();
        QVERIFY(!rig.engine->isPlaying());
        QVERIFY(s->controls()->controlsShown());
        rig.advance(300);
        s->controls()->videoTapped();
        // The limit itself is too late: 300 ms apart, the two taps stay single and the player
        // remains paused. The 300 ms before them keep the first from pairing with the earlier
        // double tap.
        rig.clock.advance(300);
        s->controls()->videoTapped();
        QVERIFY(!rig.engine->isPlaying());
    }

    // ---- keys ----

    void keyTableActsOnThePlayer()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        rig.engine->emitPosition(30000);
        rig.engine->clearCalls();
        QVERIFY(key(Qt::Key_Right));
        QVERIFY(!key(Qt::Key_Right, QEvent::KeyPress, true)); // held: acts once
        QVERIFY(!key(Qt::Key_Right, QEvent::KeyRelease));
        // Only the first of the three events has acted: 30000 + 10000 ms. The repeat and the
        // release were both let through.
        QCOMPARE(rig.engine->calls(), QStringList{QStringLiteral("seek 40000")});
        QVERIFY(key(Qt::Key_Left));
        QCOMPARE(s->session()->position(), 30000);
        QVERIFY(key(Qt::Key_Space));
        QVERIFY(!rig.engine->isPlaying());
        QVERIFY(key(Qt::Key_M));
        QVERIFY(s->controls()->muted());
        QVERIFY(key(Qt::Key_F));
        QVERIFY(s->controls()->isFullscreen());
        QVERIFY(!key(Qt::Key_A));

        // Locked: every key-down is swallowed and does nothing, L included.
        QVERIFY(key(Qt::Key_L));
        QVERIFY(s->controls()->locked());
        rig.engine->clearCalls();
        QVERIFY(key(Qt::Key_Space));
        QVERIFY(key(Qt::Key_L));
        QVERIFY(key(Qt::Key_Escape));
        QVERIFY(!key(Qt::Key_Space, QEvent::KeyRelease));
        // Leaving may be queued and not done inside the key handler, so the events are handled
        // before checking that the locked player is still there.
        QCoreApplication::processEvents();
        QVERIFY(s->controls()->locked());
        QVERIFY(rig.engine->calls().isEmpty());
        QCOMPARE(rig.nav.pushedRouteText(), QStringLiteral("/player"));
        // Nothing on the video reacts while locked; only the lock button unlocks.
        s->controls()->videoTapped();
        s->controls()->toggleSpeedPicker();
        QVERIFY(!s->controls()->speedPickerOpen());
        s->controls()->toggleLock();
        QVERIFY(!s->controls()->locked());
        QVERIFY(s->controls()->controlsShown());
    }

    void keysPassWhileSomethingCoversThePlayer()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        s->controls()->toggleLock();
        // Another pushed route on top: a locked but covered player swallows nothing.
        rig.nav.push(QStringLiteral("/movie"), 12);
        QVERIFY(!key(Qt::Key_Space));
        QVERIFY(!key(Qt::Key_Escape));
        rig.nav.pop();
        // With the route gone, the locked player swallows keys again. It is then unlocked, because
        // M has to act in the next part.
        QVERIFY(key(Qt::Key_Space));
        s->controls()->toggleLock();

        // A dialog of the root navigator over the player.
        QObject dialog;
        // The object's address identifies the dialog and the callback is what would close it,
        // which this test does not use. It has to be removed before the local object is destroyed.
        RootNavigator::instance()->add(&dialog, true, [] {});
        QVERIFY(!key(Qt::Key_M));
        QVERIFY(!s->controls()->muted());
        RootNavigator::instance()->remove(&dialog);
        QVERIFY(key(Qt::Key_M));
        QVERIFY(s->controls()->muted());

        // A text field with the keyboard focus.
        QmlScene scene("import QtQuick\nTextInput { objectName: \"field\"; width: 200; height: 30; focus: true }\n", QSize(200, 30), QUrl(QStringLiteral("field.qml")));
        scene.view->show();
        scene.view->requestActivate();
        // The window gets its focus from the platform some time after asking, so the key is sent
        // only once the field really has it.
        QTRY_VERIFY(QGuiApplication::focusObject() && QGuiApplication::focusObject()->inherits("QQuickTextInput"));
        QVERIFY(!key(Qt::Key_M));
        // Still muted from the M above: had this key reached the player, it would have unmuted.
        QVERIFY(s->controls()->muted());
    }

    void escapeLeavesFullScreenAndThePlayerOnce()
    {
        Rig rig;
        // A route below the player makes a double pop visible: one Escape must take the depth from
        // 2 to 1, and a second pop would take it to 0.
        rig.nav.push(QStringLiteral("/movie"), 12);
        PlayerScreenState *s = rig.open();
        QCOMPARE(rig.nav.depth(), 2);
        // The shell's Escape handler, registered before the player's as in the app.
        NavigationProvider *nav = &rig.nav;
        // Only the address counts, as the name under which the handler is added and removed.
        const int shellKey = 0;
        // The player registered its handler when it opened. Taking it out and adding it again
        // after the shell's gives the order wanted here.
        HardwareKeyboard::instance()->removeHandler(s->controls());
        HardwareKeyboard::instance()->addHandler(&shellKey, [nav](const QKeyEvent &e) { return BackHandling::handleGlobalEsc(e, nav); });
        HardwareKeyboard::instance()->addHandler(s->controls(), [s](const QKeyEvent &e) { return s->controls()->handleKey(e); });

        s->controls()->toggleFullscreen();
        QVERIFY(s->controls()->isFullscreen());
        QVERIFY(key(Qt::Key_Escape));
        QVERIFY(!s->controls()->isFullscreen());
        QVERIFY(!rig.engine->isPlaying());
        // Leaving takes effect after the key returns, so the depth is polled. Handling the events
        // once more afterwards would bring out a second pop that was still queued.
        QTRY_COMPARE(rig.nav.depth(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(rig.nav.pushedRouteText(), QStringLiteral("/movie"));
        // One request on and one off: leaving the player must not ask to leave full screen a
        // second time.
        QCOMPARE(rig.fullscreenRequests, (QList<bool>{true, false}));
        // The handler list outlives the test, while this handler holds a pointer to the rig's
        // navigation.
        HardwareKeyboard::instance()->removeHandler(&shellKey);
    }

    void escapeClosesAPopupOverThePlayerFirst()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        NavigationProvider *nav = &rig.nav;
        const int shellKey = 0;
        // Here the shell's handler is added after the player's, the reverse of the test before;
        // the popup must still come first.
        HardwareKeyboard::instance()->addHandler(&shellKey, [nav](const QKeyEvent &e) { return BackHandling::handleGlobalEsc(e, nav); });
        bool closed = false;
        QObject sheet;
        // Closing has to take the entry out again: while it is listed the player counts as covered
        // and does not take the next Escape.
        RootNavigator::instance()->add(&sheet, true, [&closed, &sheet] {
            closed = true;
            RootNavigator::instance()->remove(&sheet);
        });
        QVERIFY(key(Qt::Key_Escape));
        QCoreApplication::processEvents();
        QVERIFY(closed);
        QCOMPARE(rig.nav.pushedRouteText(), QStringLiteral("/player"));
        // Leaving by Escape pauses the engine, so one that still plays shows that the player did
        // not react.
        QVERIFY(rig.engine->isPlaying());
        // The next Escape is the player's again.
        QVERIFY(key(Qt::Key_Escape));
        QTRY_COMPARE(rig.nav.depth(), 0);
        HardwareKeyboard::instance()->removeHandler(&shellKey);
        Q_UNUSED(s)
    }

    void closingLeavesFullScreen()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        s->controls()->toggleFullscreen();
        // Only the state is destroyed, without leaving through a key or button, and that alone
        // must ask for full screen off.
        rig.state.reset();
        QCOMPARE(rig.fullscreenRequests, (QList<bool>{true, false}));
    }

    void copyLinkPutsTheStreamOnTheClipboard()
    {
        Rig rig;
        PlayerScreenState *s = rig.open();
        s->copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), kUrl);
        QCOMPARE(rig.toast.message(), QStringLiteral("لینک کپی شد"));
    }

    // The real shell and the real key path: the window's key events reach the shell's Escape
    // handler and the player's. One press leaves the player once; covered by another route, the
    // player (locked, too) lets its keys through to the shell.
    void keysInTheShell()
    {
        // Built without the Rig, because the shell's AppState brings its own navigation. The
        // directory, clock and credentials are declared before the services that use them and so
        // outlive them.
        DevServerFixture fx;
        TempDir dir;
        FakeClock clock;
        MemoryCredentialStore credentials;
        AppServices::Options o;
        o.paths = AppPaths::under(dir.path());
        o.server = ServerConfig(fx.origin(), QStringLiteral("nivra"));
        o.clock = &clock;
        o.memoryPreferences = true;
        o.credentialStore = &credentials;
        AppServices services(o);
        AppState app(&services);
        // Restoring a stored session is waited for first, so that it does not run alongside the
        // login.
        await(app.auth()->restored());
        await(app.auth()->login(devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword()));
        NavigationProvider *nav = app.navigation();

        QPointer<FakeMediaEngine> engine;
        ScreenContext context = ScreenContext::fromServices(&services);
        // The app's own navigation, so the pushes below, the shell's Escape handler and the player
        // all work on one stack.
        context.navigationObject = nav;
        context.createEngine = [&engine] {
            engine = new FakeMediaEngine;
            return engine.data();
        };
        // The scope ends with this function, before `engine`, which its factory writes to.
        ScreenContextScope scope(context);
        QmlScreen screen(QStringLiteral("MainApp"), {}, QSize(1280, 800));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        screen.view()->requestActivate();

        nav->push(QStringLiteral("/movie"), 12);
        const QVariantMap argument{{QStringLiteral("movie"), QVariant::fromValue(titleMovie())}, {QStringLiteral("user_selected_link"), true}};
        nav->push(QStringLiteral("/player"), argument);
        // The page and its engine are made only after the push, and the pointer must be set before
        // the next line uses it.
        QTRY_VERIFY(engine);
        QTRY_VERIFY(engine->isPlaying());

        // Space is the player's.
        QTest::keyClick(screen.view(), Qt::Key_Space);
        QVERIFY(!engine->isPlaying());

        // Covered by another route, a locked player swallows nothing: Escape goes back once, to
        // the player, which then takes its keys again.
        QTest::keyClick(screen.view(), Qt::Key_L);
        nav->push(QStringLiteral("/actor"), 4);
        QTest::keyClick(screen.view(), Qt::Key_Space);
        QVERIFY(!engine->isPlaying());
        QTest::keyClick(screen.view(), Qt::Key_Escape);
        // One press took away only the covering route: had the player acted on it as well, it
        // would be gone too.
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/player"));
        QTest::keyClick(screen.view(), Qt::Key_Escape); // locked: swallowed
        QCoreApplication::processEvents();
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/player"));

        // Unlocked, one Escape leaves the player and only the player.
        QPointer<PlayerScreenState> state = find<PlayerScreenState>(screen.root(), QStringLiteral("playerState"));
        // A QPointer, because the page deletes its state when it goes; turning null is what the
        // wait at the end looks for.
        QVERIFY(state);
        state->controls()->toggleLock();
        QTest::keyClick(screen.view(), Qt::Key_Escape);
        QTRY_COMPARE(nav->depth(), 1);
        // The player's page goes once it has slid out: whatever the key and the leaving set
        // off has happened by then.
        QTRY_VERIFY_WITH_TIMEOUT(!state, 10000);
        QCOMPARE(nav->pushedRouteText(), QStringLiteral("/movie"));
    }

    void refusedFullScreenKeepsTheIcon()
    {
        Rig rig;
        // The window refuses, so the icon's flag must follow the answer and not the request. The
        // request itself is still recorded once.
        rig.fullscreenWorks = false;
        PlayerScreenState *s = rig.open();
        s->controls()->toggleFullscreen();
        QVERIFY(!s->controls()->isFullscreen());
        QCOMPARE(rig.fullscreenRequests, QList<bool>{true});
    }

    // ---- the screen's QML ----

    void volumeGroupOpensOnHoverAndItsSliderStores()
    {
        Rig rig;
        // Held for the whole test, since the QML makes the player's state while the screen is
        // being built. Declared after the rig, it ends before it.
        ScreenContextScope scope(rig.context());
        const QVariantMap argument{{QStringLiteral("movie"), QVariant::fromValue(titleMovie())}, {QStringLiteral("user_selected_link"), true}};
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), argument}}, QSize(1280, 720));
        auto *s = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(s);
        QVERIFY(rig.until([&] { return rig.engine && rig.engine->isPlaying() && !s->session()->isLoading(); }));
        auto *button = screen.find(QStringLiteral("playerVolumeButton"));
        auto *box = screen.find(QStringLiteral("playerVolumeBox"));
        QVERIFY(button && box);
        QCOMPARE(box->width(), 0.0);
        QVERIFY(!s->controls()->hideTimerActive());
        // The pointer is first put over the video, so that the next move enters the button from
        // outside.
        QTest::mouseMove(screen.view(), QPoint(640, 400));
        QTest::mouseMove(screen.view(), button->mapToScene(QPointF(19, 19)).toPoint());
        QTRY_COMPARE(box->width(), 140.0);
        QVERIFY(s->controls()->hideTimerActive());

        // Left to right inside the box: a drag to a quarter sets volume 25, stored at the end.
        auto *slider = screen.find(QStringLiteral("playerVolumeSlider"));
        QVERIFY(slider);
        const QPoint from = slider->mapToScene(QPointF(slider->width() - 10, slider->height() / 2)).toPoint();
        // The slider's track is inset by 8 px at each end: on a slider 116 px wide, a quarter is 8
        // + 0.25 x 100 = 33 px from its left edge.
        const QPoint to = slider->mapToScene(QPointF(8 + 0.25 * (slider->width() - 16), slider->height() / 2)).toPoint();
        QTest::mousePress(screen.view(), Qt::LeftButton, {}, from);
        QTest::mouseMove(screen.view(), QPoint((from.x() + to.x()) / 2, from.y()));
        QTest::mouseMove(screen.view(), to);
        QVERIFY(!s->controls()->hideTimerActive());
        QTest::mouseRelease(screen.view(), Qt::LeftButton, {}, to);
        // The target was rounded to whole pixels, so the volume is compared with a margin.
        QVERIFY(qAbs(rig.engine->volume() - 25) < 4);
        QVERIFY(rig.prefs()->volume().has_value());
        QVERIFY(qAbs(*rig.prefs()->volume() - 25) < 4);
        QCOMPARE(rig.prefs()->muted(), std::optional<bool>(false));
        QVERIFY(s->controls()->hideTimerActive());
        // The mute button: volume icon follows the flag.
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, button->mapToScene(QPointF(19, 19)).toPoint());
        QVERIFY(s->controls()->muted());
        QCOMPARE(rig.engine->volume(), 0.0);
    }

    void screenDrawsTheControls()
    {
        Rig rig;
        ScreenContextScope scope(rig.context());
        const QVariantMap argument{{QStringLiteral("movie"), QVariant::fromValue(titleMovie())}, {QStringLiteral("user_selected_link"), true}};
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), argument}}, QSize(1280, 720));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *s = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(s);
        QVERIFY(rig.until([&] { return rig.engine && rig.engine->isPlaying(); }));
        auto *controls = screen.find(QStringLiteral("playerControls"));
        QVERIFY(controls && controls->isVisible());
        // The fake engine has reported no tracks and the title is not a series. Both items exist
        // in the QML all the same, which is why they can be asked for their visibility.
        QVERIFY(!screen.find(QStringLiteral("playerAudioButton"))->isVisible());
        QVERIFY(!screen.find(QStringLiteral("playerNextEpisode"))->isVisible());

        // A tap on the video hides the controls after their fade; a 2 px move wakes them.
        QTest::mouseMove(screen.view(), QPoint(640, 500));
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, QPoint(640, 500));
        QVERIFY(!s->controls()->controlsShown());
        // The flag turns false at once, but the item stays visible until its fade is over, so the
        // clock goes a little past that.
        rig.advance(PlayerControls::kFadeMs + 50);
        QTRY_VERIFY(!controls->isVisible());
        QTest::mouseMove(screen.view(), QPoint(300, 300));
        QTest::mouseMove(screen.view(), QPoint(303, 300));
        QTRY_VERIFY(controls->isVisible());
        QVERIFY(s->controls()->hideTimerActive());

        // The speed button opens its picker beside it; a row sets the speed and closes it.
        auto *speed = screen.find(QStringLiteral("playerSpeedButton"));
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, speed->mapToScene(QPointF(19, 19)).toPoint());
        QVERIFY(s->controls()->speedPickerOpen());
        QQuickItem *row = nullptr;
        // The row exists only once the picker has been made, so the lookup is repeated and its
        // result kept for the click.
        QTRY_VERIFY((row = screen.find(QStringLiteral("speedRow_1.5x"))) != nullptr);
        QTRY_VERIFY(row->window() && row->opacity() > 0);
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QCOMPARE(s->controls()->speed(), 1.5);
        QVERIFY(!s->controls()->speedPickerOpen());

        // The lock: the video takes no taps, only the lock button unlocks.
        auto *lockButton = screen.find(QStringLiteral("playerLockButton"));
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, lockButton->mapToScene(QPointF(19, 19)).toPoint());
        QVERIFY(s->controls()->locked());
        rig.advance(PlayerControls::kFadeMs + 50);
        QTRY_VERIFY(!controls->isVisible());
        const bool playing = rig.engine->isPlaying();
        // Two clicks with no clock advance between them would be a double tap and toggle play if
        // the lock let them through.
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, QPoint(640, 400));
        QVERIFY(runQueuedCalls()); // whatever the first tap set off has run
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, QPoint(640, 400));
        QVERIFY(runQueuedCalls());
        QCOMPARE(rig.engine->isPlaying(), playing);
        QVERIFY(!controls->isVisible());
        // The lock button must stay clickable while the controls are hidden, as it is the way out
        // of the lock here.
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, lockButton->mapToScene(QPointF(19, 19)).toPoint());
        QVERIFY(!s->controls()->locked());
        QTRY_VERIFY(controls->isVisible());
    }
};

QTEST_MAIN(TestPlayerControlsScreen)
#include "test_player_controls_screen.moc"
