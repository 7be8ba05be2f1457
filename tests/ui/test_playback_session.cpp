// The playback session every player is built on, with the fake engine and a fake clock: opening
// (the engine's properties, the stream's headers, paused or playing, a start point, the loading
// state), the sources that never reach the engine, the engine's events, the error rules and
// their texts, the keep-awake lock held only while playing, the libmpv property helper, play,
// pause and seek, a retry's starting point, closing the engine a moment after the session, and
// a session following engines its owner makes (what it follows, and play through the owner).
#include "platform/keep_awake.h"
#include "presentation/media/playback_session.h"
#include "fake_clock.h"
#include "fake_media_engine.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;

namespace {

// Starts with http and carries a path and a query, so a test can see that request headers are sent
// and that the referrer keeps only the scheme and host.
const QString kUrl = QStringLiteral("https://cdn.example.com/v/clip.mp4?k=1");

// One session over a fake engine, a fake clock and a lock that remembers whether it is held.
struct Rig
{
    // The order of these fields matters: members are destroyed in reverse, so the session goes
    // first, while the clock and the lock it was given by pointer still exist.
    FakeClock clock;
    NullKeepAwake lock;
    // A QPointer because the session, not the rig, decides when the engine goes. It turns null
    // when the engine is deleted, which is how tests see that the engine was closed.
    QPointer<FakeMediaEngine> engine;
    std::unique_ptr<PlaybackSession> session = std::make_unique<PlaybackSession>();

    // Rig(false) leaves the session unstarted and the engine null, for tests that check that state
    // or start the session with a setup of their own. The parameter hides the method of the same
    // name, hence the explicit this.
    explicit Rig(bool start = true)
    {
        if (start)
            this->start();
    }

    // Starts the session as the owner of its engine. The session calls createEngine during
    // start(), so the engine pointer is set as soon as the rig is built and before anything is
    // opened.
    void start()
    {
        PlaybackSession::Setup setup;
        setup.clock = &clock;
        setup.keepAwake = &lock;
        // The lambda writes into this rig, so the rig must stay where it is for as long as the
        // session may call it. The 120000 ms given to the fake is the duration a session reports
        // after a successful open.
        setup.createEngine = [this] {
            engine = new FakeMediaEngine;
            engine->openDuration = 120000;
            return engine.data();
        };
        session->start(setup);
    }

    // Opens a source and waits for the result, so the checks after it see the finished state. The
    // defaults describe the plain case: play at once, from the beginning, with the session ending
    // its own loading state.
    bool open(const QString &source = kUrl, bool autoPlay = true, std::optional<qint64> startAtMs = {}, bool keepLoading = false)
    {
        PlaybackSession::OpenRequest request;
        request.source = source;
        request.autoPlay = autoPlay;
        request.startAtMs = startAtMs;
        request.keepLoading = keepLoading;
        return await(session->open(request));
    }

    // Moves fake time forward in small steps, letting queued work run between them.
    void advance(qint64 ms, qint64 step = 50)
    {
        // The last step is cut to what is left: 120 ms in steps of 50 runs as 50, 50 and 20, so
        // the clock never passes the requested time. Events are processed after each step because
        // work queued by one step may have to run before the next one.
        for (qint64 done = 0; done < ms; done += step) {
            clock.advance(std::min(step, ms - done));
            QCoreApplication::processEvents();
        }
    }

    // The engine's calls other than its properties.
    [[nodiscard]] QStringList playbackCalls() const
    {
        // Property calls are recorded as "set name=value", so the prefix with its space removes
        // those and keeps stop, open, seek, speed, play and pause in order. It reads through the
        // engine pointer, so the engine must still be alive.
        QStringList out;
        for (const QString &c : engine->calls()) {
            if (!c.startsWith(QLatin1String("set ")))
                out << c;
        }
        return out;
    }
};

} // namespace

// Each test builds its own session, engine, clock and lock, so no state passes from one to the
// next and their order does not matter. Qt Test runs a slot once for each row filled in by the
// slot of the same name ending in _data.
class TestPlaybackSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // ---- opening ----

    void openSetsTheEngineUpAndFollowsIt()
    {
        // A started session counts as loading even before a source is given, and stops only when
        // the open is over.
        Rig rig;
        QVERIFY(rig.engine);
        QVERIFY(rig.session->isLoading());
        QSignalSpy positions(rig.session.get(), &PlaybackSession::positionChanged);
        QVERIFY(rig.open());

        // libmpv's network, cache and decoding options come first, in their order, with the
        // stream's referrer; text subtitles are left to the screen.
        const QStringList calls = rig.engine->calls();
        // The seven entries are compared with calls 1 to 7, right after the "stop" at index 0, so
        // an option added between them or moved fails the test. The referrer comes last and is the
        // address without its path and query.
        const QStringList expectedStart{
            QStringLiteral("set user-agent=Mozilla/5.0 (Linux; Android 12; Nivra/1.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36"),
            QStringLiteral("set network-timeout=60"),
            QStringLiteral("set force-seekable=yes"),
            QStringLiteral("set cache-secs=60"),
            QStringLiteral("set demuxer-max-bytes=64MiB"),
            QStringLiteral("set demuxer-readahead-secs=60"),
            QStringLiteral("set referrer=https://cdn.example.com/"),
        };
        QCOMPARE(calls.mid(1, expectedStart.size()), expectedStart);
        QCOMPARE(calls.value(0), QStringLiteral("stop"));
        QVERIFY(!calls.contains(QStringLiteral("set pause=yes")));
        QCOMPARE(rig.playbackCalls(), (QStringList{QStringLiteral("stop"), QStringLiteral("open %1 playing").arg(kUrl), QStringLiteral("speed 1")}));
        // The property may be set more than once while opening; what counts is the last value,
        // since that is the one left in force.
        QCOMPARE(calls.filter(QStringLiteral("sub-visibility")).constLast(), QStringLiteral("set sub-visibility=no"));
        // The header list is compared in order as well. Its User-Agent is the short form, while
        // the user-agent property above carries the long browser text; the two are set separately
        // and must not be mixed up.
        const QList<QPair<QString, QString>> headers{{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)")},
                                                     {QStringLiteral("Accept"), QStringLiteral("*/*")},
                                                     {QStringLiteral("Accept-Encoding"), QStringLiteral("identity")},
                                                     {QStringLiteral("Connection"), QStringLiteral("keep-alive")}};
        QCOMPARE(rig.engine->lastOpenOptions().httpHeaders, headers);
        QVERIFY(!rig.session->isLoading());
        QVERIFY(rig.session->isPlaying());
        QCOMPARE(rig.session->duration(), 120000);

        // The engine's events.
        positions.clear();
        rig.engine->emitPosition(5000);
        QCOMPARE(rig.session->position(), 5000);
        QCOMPARE(rig.session->lastKnownPosition(), 5000);
        rig.engine->emitBuffered(30000);
        QCOMPARE(rig.session->buffered(), 30000);
        rig.engine->emitDuration(125000);
        QCOMPARE(rig.session->duration(), 125000);
        // One signal each for the position, the buffered end and the duration: all three are
        // announced through positionChanged.
        QCOMPARE(positions.count(), 3);
        rig.engine->emitBuffering(true);
        QVERIFY(rig.session->isBuffering());
        rig.engine->emitBuffering(false);
        QVERIFY(!rig.session->isBuffering());
        // Under a second, the position moves but is not remembered for a retry.
        rig.engine->emitPosition(400);
        QCOMPARE(rig.session->position(), 400);
        QCOMPARE(rig.session->lastKnownPosition(), 5000);

        QSignalSpy completed(rig.session.get(), &PlaybackSession::completed);
        // The end of the media both passes on the completed signal and turns the playing state
        // off, without any call from the owner.
        rig.engine->emitCompleted();
        QCOMPARE(completed.count(), 1);
        QVERIFY(!rig.session->isPlaying());
    }

    // Each row gives the request, the exact playback calls it must lead to, and the state left
    // behind. The speed is set after every open, also when it is the normal 1.
    void openPausedOrAtAStartPoint_data()
    {
        QTest::addColumn<bool>("autoPlay");
        QTest::addColumn<int>("startAtMs"); // -1: none
        QTest::addColumn<bool>("keepLoading");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("loading");

        const QString open = QStringLiteral("open %1 ").arg(kUrl);
        QTest::newRow("paused") << false << -1 << false << QStringList{QStringLiteral("stop"), open + QStringLiteral("paused"), QStringLiteral("speed 1")}
                                << false << false;
        // The calls are the same as for "paused"; only the loading state differs. With keepLoading
        // a successful open leaves it on, and ending it is up to the caller.
        QTest::newRow("paused, the caller ends the loading") << false << -1 << true
                                                             << QStringList{QStringLiteral("stop"), open + QStringLiteral("paused"), QStringLiteral("speed 1")}
                                                             << false << true;
        // With a start point the media opens paused although autoPlay is true, then seeks and only
        // then plays, so playback does not begin at zero and jump.
        QTest::newRow("start point") << true << 42000 << false
                                     << QStringList{QStringLiteral("stop"), open + QStringLiteral("paused"), QStringLiteral("seek 42000"), QStringLiteral("speed 1"), QStringLiteral("play")}
                                     << true << false;
        // 900 ms is treated as no start point: there is no seek, and the media opens playing
        // directly.
        QTest::newRow("start point under a second") << true << 900 << false
                                                    << QStringList{QStringLiteral("stop"), open + QStringLiteral("playing"), QStringLiteral("speed 1")}
                                                    << true << false;
    }

    void openPausedOrAtAStartPoint()
    {
        QFETCH(bool, autoPlay);
        QFETCH(int, startAtMs);
        QFETCH(bool, keepLoading);
        QFETCH(QStringList, calls);
        QFETCH(bool, playing);
        QFETCH(bool, loading);
        Rig rig;
        QVERIFY(rig.open(kUrl, autoPlay, startAtMs >= 0 ? std::optional<qint64>(startAtMs) : std::nullopt, keepLoading));
        QCOMPARE(rig.playbackCalls(), calls);
        // Opened paused, libmpv is told so before it loads.
        const bool playsAtOpen = calls.contains(QStringLiteral("open %1 playing").arg(kUrl));
        // This follows how the engine was opened, not autoPlay: the 42000 ms row asks for playing,
        // yet opens paused and so must set pause=yes too.
        QCOMPARE(rig.engine->calls().contains(QStringLiteral("set pause=yes")), !playsAtOpen);
        QCOMPARE(rig.session->isPlaying(), playing);
        QCOMPARE(rig.session->isLoading(), loading);
    }

    // The speed belongs to the session rather than to one media. The second open sends 1.5 again
    // after loading, and it is the last call because no start point adds a seek and a play.
    void theSpeedCarriesToTheNextMedia()
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.session->setSpeed(1.5);
        QCOMPARE(rig.engine->speed(), 1.5);
        rig.engine->clearCalls();
        QVERIFY(rig.open(QStringLiteral("https://cdn.example.com/v/next.mp4")));
        QCOMPARE(rig.playbackCalls().constLast(), QStringLiteral("speed 1.5"));
        QCOMPARE(rig.session->speed(), 1.5);
    }

    // Without an accepts function the session decides by itself: http, https, rtmp and rtsp pass,
    // while paths, file addresses, mpv's own protocols and an empty source do not. The upper-case
    // RTSP row shows that the scheme is matched without regard to case.
    void onlyAcceptedSourcesReachTheEngine_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("accepts"); // -1: the session's own rule, 0: refuses, 1: accepts
        QTest::addColumn<bool>("opens");

        QTest::newRow("a stream") << kUrl << -1 << true;
        QTest::newRow("plain http") << QStringLiteral("http://127.0.0.1:8787/media/a.mp4") << -1 << true;
        QTest::newRow("rtmp stream") << QStringLiteral("rtmp://live.example.com/app/stream") << -1 << true;
        QTest::newRow("rtsp stream") << QStringLiteral("RTSP://cam.example.com:554/feed") << -1 << true;
        QTest::newRow("local path") << QStringLiteral("/etc/hosts") << -1 << false;
        QTest::newRow("file url") << QStringLiteral("file:///etc/hosts") << -1 << false;
        QTest::newRow("mpv protocol") << QStringLiteral("av://lavfi:testsrc") << -1 << false;
        QTest::newRow("empty") << QString() << -1 << false;
        QTest::newRow("a stream the owner refuses") << kUrl << 0 << false;
        // The owner's answer replaces the session's own rule in both directions: it can refuse a
        // stream that would pass and accept a local path that would not.
        QTest::newRow("a file the owner accepts") << QStringLiteral("/downloads/a.mp4") << 1 << true;
    }

    void onlyAcceptedSourcesReachTheEngine()
    {
        QFETCH(QString, source);
        QFETCH(int, accepts);
        QFETCH(bool, opens);
        Rig rig;
        PlaybackSession::OpenRequest request;
        request.source = source;
        QStringList asked;
        // The function is left unset for -1, since setting it at all would switch off the
        // session's own rule.
        if (accepts >= 0) {
            request.accepts = [&asked, accepts](const QString &s) {
                asked << s;
                return accepts == 1;
            };
        }
        QCOMPARE(await(rig.session->open(request)), opens);
        QCOMPARE(rig.engine->calls().filter(QStringLiteral("open ")).size(), opens ? 1 : 0);
        // The media before is unloaded whether or not the new one is taken.
        QCOMPARE(rig.engine->calls().value(0), QStringLiteral("stop"));
        // The owner is asked exactly once, with the source unchanged.
        if (accepts >= 0)
            QCOMPARE(asked, QStringList{source});
        QCOMPARE(rig.session->hasError(), !opens);
        if (!opens) {
            QCOMPARE(rig.session->errorMessage(), QStringLiteral("خطا در بارگذاری ویدیو: نشانی پخش پذیرفته نیست."));
            QVERIFY(!rig.session->isLoading());
            // A refused source is turned away before any property is set, so the engine has seen
            // nothing but the stop.
            QVERIFY(rig.engine->calls().filter(QStringLiteral("set ")).isEmpty());
        } else if (!source.startsWith(QLatin1String("http"))) {
            // A local file or a non-HTTP stream goes without request headers and referrer.
            QVERIFY(rig.engine->lastOpenOptions().httpHeaders.isEmpty());
            QVERIFY(!rig.engine->rawProperties().contains(QStringLiteral("referrer")));
        }
    }

    // ---- errors ----

    void aFailedOpenShowsItsTextWithoutTheQuery()
    {
        Rig rig;
        // The error text holds an address with a query and a fragment. Everything from the
        // question mark on is cut before it is shown, so "?token=secret#t=3" goes and the file's
        // address stays.
        rig.engine->openError = QStringLiteral("loading failed for https://cdn.example.com/x.mp4?token=secret#t=3");
        QVERIFY(!rig.open());
        QVERIFY(rig.session->hasError());
        QVERIFY(!rig.session->isLoading());
        QCOMPARE(rig.session->errorMessage(), QStringLiteral("خطا در بارگذاری ویدیو: loading failed for https://cdn.example.com/x.mp4"));
    }

    // The rows set how many equal errors in a row are borne: five network errors pass and the
    // sixth brings the panel, while a 404 brings it the first time. An error without text shows
    // nothing.
    void engineErrorsFollowTheirRules_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("times");     // in a row, without progress
        QTest::addColumn<bool>("panel");    // shown 2 s after the last one

        QTest::newRow("not found") << QStringLiteral("could not load the media: HTTP 404 Not Found") << 1 << true;
        QTest::newRow("network, waited out") << QStringLiteral("ffmpeg: tcp: Connection reset by peer") << 5 << false;
        QTest::newRow("network, once too often") << QStringLiteral("ffmpeg: tcp: Connection reset by peer") << 6 << true;
        QTest::newRow("buffering, waited out") << QStringLiteral("cache: buffer underrun") << 3 << false;
        QTest::newRow("no text") << QString() << 1 << false;
    }

    void engineErrorsFollowTheirRules()
    {
        QFETCH(QString, message);
        QFETCH(int, times);
        QFETCH(bool, panel);
        Rig rig;
        QVERIFY(rig.open());
        rig.engine->emitPosition(42000);
        // The errors all arrive at the same fake time, with no position event between them; an
        // advancing position would set the count back to zero.
        for (int i = 0; i < times; ++i)
            rig.engine->emitError(message);
        // The panel waits about two seconds after the error: at 1950 ms it must not show yet, and
        // at 2050 ms it must, if the row expects it.
        rig.advance(1950);
        QVERIFY(!rig.session->hasError());
        rig.advance(100);
        QCOMPARE(rig.session->hasError(), panel);
        if (panel) {
            // The engine's own text, as it came; the engine keeps running.
            QCOMPARE(rig.session->errorMessage(), message);
            QVERIFY(rig.engine->isPlaying());
            // The retry point lies 3 s before the last remembered position: 42000 - 3000 = 39000.
            // It can be read while the panel is showing, before a retry begins.
            QCOMPARE(rig.session->retryPosition(), 39000);
        }
    }

    void aQuietStretchForgivesWaitedOutErrors()
    {
        Rig rig;
        QVERIFY(rig.open());
        for (int i = 0; i < 4; ++i)
            rig.engine->emitError(QStringLiteral("demux: network read timeout"));
        // Four errors are still within what is waited out, so the count is visible here without a
        // panel to end the sequence.
        QCOMPARE(rig.session->errorRetryCount(), 4);
        rig.advance(3000);
        QCOMPARE(rig.session->errorRetryCount(), 0);
        // Playback that advances forgives them too.
        rig.engine->emitError(QStringLiteral("demux: network read timeout"));
        rig.engine->emitPosition(2000);
        QCOMPARE(rig.session->errorRetryCount(), 0);
    }

    // The rows sit on both sides of the limit for stepping back. 11000 gives 11000 - 3000 = 8000,
    // but 10900 starts over at 0 rather than at 7900.
    void aRetryStartsNearWherePlaybackStopped_data()
    {
        QTest::addColumn<qint64>("lastPosition");
        QTest::addColumn<qint64>("retryAt");
        QTest::newRow("near the start") << qint64(10900) << qint64(0);
        QTest::newRow("11 s") << qint64(11000) << qint64(8000);
    }

    void aRetryStartsNearWherePlaybackStopped()
    {
        QFETCH(qint64, lastPosition);
        QFETCH(qint64, retryAt);
        Rig rig;
        QVERIFY(rig.open());
        rig.engine->emitPosition(lastPosition);
        // Called directly, showError shows its panel at once, without the delay that errors from
        // the engine go through.
        rig.session->showError(QStringLiteral("خطا"));
        QVERIFY(rig.session->hasError());
        // beginRetry clears the error and its text and turns loading on, but keeps the retry
        // position. The caller can therefore still read where to start; resetForNewMedia must not
        // run before that, as it sets the position to 0.
        QVERIFY(rig.session->beginRetry());
        QVERIFY(!rig.session->hasError());
        QVERIFY(rig.session->errorMessage().isEmpty());
        QVERIFY(rig.session->isLoading());
        QCOMPARE(rig.session->retryPosition(), retryAt);

        // Another media forgets the position of this one.
        rig.session->resetForNewMedia();
        QCOMPARE(rig.session->position(), 0);
        QCOMPARE(rig.session->lastKnownPosition(), 0);
        QCOMPARE(rig.session->retryPosition(), 0);
    }

    // ---- keep-awake ----

    void theSystemStaysAwakeOnlyWhilePlaying()
    {
        Rig rig;
        QVERIFY(!rig.lock.isHeld());
        QVERIFY(rig.open(kUrl, false));
        QVERIFY(!rig.lock.isHeld());
        rig.session->togglePlay();
        QVERIFY(rig.lock.isHeld());
        rig.session->togglePlay();
        QVERIFY(!rig.lock.isHeld());
        // Here the engine is started directly, not through the session. The lock must still be
        // taken, because it follows the engine's playing state and not the calls to togglePlay.
        rig.engine->play();
        QVERIFY(rig.lock.isHeld());
        // The end of the media lets the system sleep.
        rig.engine->emitCompleted();
        QVERIFY(!rig.lock.isHeld());
        // From the end, play starts over.
        rig.engine->clearCalls();
        rig.session->togglePlay();
        // Waits because playing again is done in two steps, the seek to 0 and then the play, so
        // the lock need not be held when togglePlay returns.
        QTRY_VERIFY(rig.lock.isHeld());
        QCOMPARE(rig.playbackCalls(), (QStringList{QStringLiteral("seek 0"), QStringLiteral("play")}));
        // Closing lets it sleep at once, before the engine is closed.
        rig.session->dispose();
        QVERIFY(!rig.lock.isHeld());
    }

    // ---- the libmpv property helper ----

    void applyMpvPropertiesSetsThemInOrder()
    {
        Rig rig;
        // The fake refuses this one property. It still records the attempt, which is why all three
        // appear in the calls below.
        rig.engine->failingProperties = {QStringLiteral("sub-font")};
        const MpvPropertyResult result = await(rig.session->applyMpvProperties(
            {{QStringLiteral("sub-ass-override"), QStringLiteral("force")},
             {QStringLiteral("sub-font"), QStringLiteral("Ravi")},
             {QStringLiteral("sub-font-size"), QStringLiteral("40")}}));
        // One failure does not stop the ones after it.
        QCOMPARE(result.applied, 2);
        QCOMPARE(result.failed, QStringList{QStringLiteral("sub-font")});
        QVERIFY(!result.allOk());
        // Compared with the whole call list: nothing was opened in this test, so this also shows
        // that starting a session sends the engine no calls of its own.
        QCOMPARE(rig.engine->calls(), (QStringList{QStringLiteral("set sub-ass-override=force"), QStringLiteral("set sub-font=Ravi"),
                                                   QStringLiteral("set sub-font-size=40")}));
        QCOMPARE(rig.engine->rawProperty(QStringLiteral("sub-font-size")).toString(), QStringLiteral("40"));

        // An empty list counts as a success, so callers need not check for it first.
        QVERIFY(await(rig.session->applyMpvProperties({})).allOk());

        // Once the session is closed there is no engine to set them on.
        rig.session->dispose();
        // After closing, the call still finishes and names each property as failed, so a caller
        // waiting for it is not left hanging.
        const MpvPropertyResult closed = await(rig.session->applyMpvProperties({{QStringLiteral("volume"), QStringLiteral("50")}}));
        QCOMPARE(closed.applied, 0);
        QCOMPARE(closed.failed, QStringList{QStringLiteral("volume")});
    }

    // ---- play, pause and seek ----

    void seekingShowsTheTargetAtOnce()
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.engine->clearCalls();
        QSignalSpy positions(rig.session.get(), &PlaybackSession::positionChanged);
        // A negative target is raised to 0 before it reaches the engine, so the engine is asked
        // for "seek 0" and never for a negative time.
        rig.session->seekTo(-5000);
        QCOMPARE(rig.session->position(), 0);
        rig.session->seekTo(61000);
        QCOMPARE(rig.session->position(), 61000);
        QCOMPARE(rig.engine->calls(), (QStringList{QStringLiteral("seek 0"), QStringLiteral("seek 61000")}));
        QVERIFY(positions.count() >= 2);
        // A seek the engine refuses leaves the session as it was.
        rig.engine->seekFails = true;
        // The new target stays on show although the engine refused the seek: the position is not
        // taken back to 61000, and no error appears.
        rig.session->seekTo(70000);
        QCOMPARE(rig.session->position(), 70000);
        QVERIFY(!rig.session->hasError());
    }

    // ---- before the start and after the end ----

    void nothingHappensBeforeTheStart()
    {
        // Every call must be harmless on a session that was never started: open and beginRetry
        // answer false, and the rest change nothing. The engine pointer stays null because
        // createEngine was never called.
        Rig rig(false);
        QVERIFY(!rig.session->isActive());
        QVERIFY(!rig.session->engine());
        QVERIFY(!rig.open());
        rig.session->showError(QStringLiteral("خطا"));
        QVERIFY(!rig.session->hasError());
        QVERIFY(!rig.session->beginRetry());
        rig.session->togglePlay();
        rig.session->seekTo(1000);
        QCOMPARE(rig.session->position(), 0);
        rig.session->dispose();
        QVERIFY(!rig.engine);
    }

    void closingStopsFollowingAndClosesTheEngineLater()
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.engine->emitPosition(9000);
        QSignalSpy engineChanged(rig.session.get(), &PlaybackSession::engineChanged);
        // A second pointer to the same engine; it is followed to its deletion below, after the
        // session has let go of it.
        QPointer<FakeMediaEngine> engine = rig.engine;
        rig.session->dispose();
        QVERIFY(!rig.session->isActive());
        QVERIFY(!rig.session->engine());
        QCOMPARE(engineChanged.count(), 1);
        QVERIFY(!engine->isPlaying());
        // Closing pauses the engine at once, so nothing plays on during the delay before it is
        // deleted.
        QCOMPARE(engine->calls().constLast(), QStringLiteral("pause"));

        // Nothing the engine says is heard any more; nothing is shown.
        engine->emitPosition(20000);
        engine->emitError(QStringLiteral("could not load the media: HTTP 404 Not Found"));
        // Long enough for both waits: the engine's delayed close and the two seconds after which
        // the 404 would have shown its panel. The two events above must come first, as the engine
        // no longer exists afterwards.
        rig.advance(2100);
        // Closing does not reset the position; the last value heard before it stays.
        QCOMPARE(rig.session->position(), 9000);
        QVERIFY(!rig.session->hasError());
        // The engine went 450 ms after the session; nothing opens any more.
        QVERIFY(!engine);
        QVERIFY(!rig.open());
        QVERIFY(!rig.session->hasError());

        // A second close changes nothing.
        rig.session->dispose();
        QCOMPARE(engineChanged.count(), 1);
    }

    void theEngineIsClosedExactly450MsLater()
    {
        Rig rig;
        QVERIFY(rig.open());
        QPointer<FakeMediaEngine> engine = rig.engine;
        // The delayed close does not depend on the session object: it still runs from the clock
        // after the session is destroyed.
        rig.session.reset(); // the destructor closes what nobody closed
        rig.clock.advance(449);
        QCoreApplication::processEvents();
        QVERIFY(engine);
        rig.clock.advance(1);
        // The first 449 ms must leave the engine alive and the next one ends it. The check waits
        // because the deletion may need a turn of the event loop.
        QTRY_VERIFY(!engine);
        QVERIFY(!rig.lock.isHeld());
    }

    // ---- engines the owner makes (a reel card over its pool entry) ----

    void aBorrowedEngineIsFollowedButNeverOpenedOrClosed()
    {
        FakeClock clock;
        NullKeepAwake lock;
        int made = 0;
        PlaybackSession session;
        PlaybackSession::Setup setup;
        setup.clock = &clock;
        setup.keepAwake = &lock;
        // A borrowing session is active without an engine until follow() gives it one. The
        // createEngine set below must never be called, which the count made checks here and at the
        // end.
        setup.borrowsEngine = true;
        setup.createEngine = [&made] {
            ++made;
            return new FakeMediaEngine;
        };
        session.start(setup);
        QVERIFY(session.isActive());
        QVERIFY(!session.engine());
        QCOMPARE(made, 0);

        // Brought to a playing state at 3000 of 12000 ms before it is followed, because follow()
        // must read the present state and not wait for the next event. The calls are cleared so
        // that any later one must come from the session.
        auto first = std::make_unique<FakeMediaEngine>();
        QVERIFY(await(first->open(kUrl)));
        first->emitDuration(12000);
        first->emitPosition(3000);
        first->play();
        first->clearCalls();
        QSignalSpy engineChanged(&session, &PlaybackSession::engineChanged);
        session.follow(first.get());
        // What the engine shows already is shown at once.
        QCOMPARE(session.engine(), first.get());
        QCOMPARE(session.position(), 3000);
        QCOMPARE(session.duration(), 12000);
        QVERIFY(session.isPlaying());
        QVERIFY(lock.isHeld());
        QCOMPARE(engineChanged.count(), 1);
        // Following the same engine again does nothing and sends no second engineChanged.
        session.follow(first.get());
        QCOMPARE(engineChanged.count(), 1);
        first->emitPosition(4000);
        QCOMPARE(session.position(), 4000);
        // The owner opens: the session leaves the engine alone.
        PlaybackSession::OpenRequest request;
        request.source = kUrl;
        // For a borrowed engine open answers false, yet this is no error: no panel is shown and
        // not even a stop is sent.
        QVERIFY(!await(session.open(request)));
        QVERIFY(first->calls().isEmpty());
        QVERIFY(!session.hasError());

        // Another engine in place of the first: the first is no longer heard.
        FakeMediaEngine second;
        QVERIFY(await(second.open(kUrl)));
        // The values are taken from the new engine, which is at 0 and not playing, so the lock
        // held for the first one is released too.
        session.follow(&second);
        QCOMPARE(session.position(), 0);
        QVERIFY(!session.isPlaying());
        QVERIFY(!lock.isHeld());
        first->emitPosition(8000);
        QCOMPARE(session.position(), 0);

        // Letting go keeps the last values shown; an engine that goes is let go of by itself.
        second.emitPosition(2000);
        session.follow(nullptr);
        QVERIFY(!session.engine());
        QCOMPARE(session.engineSubscriptions(), 0);
        QCOMPARE(session.position(), 2000);
        session.follow(first.get());
        QVERIFY(session.engineSubscriptions() > 0);
        // Deletes the engine while it is followed. The session must drop its pointer and its
        // subscriptions by itself, since the owner gives no notice.
        first.reset();
        QVERIFY(!session.engine());
        QCOMPARE(session.engineSubscriptions(), 0);
        // One change each for the first engine, the second, none, the first again and its
        // deletion. The repeated follow at the start adds nothing.
        QCOMPARE(engineChanged.count(), 5);

        // Closing the session leaves the borrowed engine open and playing.
        second.play();
        session.follow(&second);
        second.clearCalls();
        session.dispose();
        // Goes past the delay after which an owned engine would be closed, to show that a borrowed
        // one is left alone then too. It is not even paused, yet the session gives up its lock.
        clock.advance(PlaybackSession::kEngineDisposeDelayMs + 50);
        QCoreApplication::processEvents();
        QVERIFY(second.calls().isEmpty());
        QVERIFY(second.isPlaying());
        QVERIFY(!lock.isHeld());
        QCOMPARE(made, 0);
    }

    // The three flags are switched together, but each drives a check of its own in the test: the
    // lock, the buffering values and the error panel.
    void whatABorrowingSessionFollows_data()
    {
        QTest::addColumn<bool>("keepsAwake");
        QTest::addColumn<bool>("followsBuffering");
        QTest::addColumn<bool>("showsErrors");
        QTest::newRow("everything") << true << true << true;
        QTest::newRow("as a reel card: playing and times only") << false << false << false;
    }

    void whatABorrowingSessionFollows()
    {
        QFETCH(bool, keepsAwake);
        QFETCH(bool, followsBuffering);
        QFETCH(bool, showsErrors);
        FakeClock clock;
        NullKeepAwake lock;
        PlaybackSession session;
        PlaybackSession::Setup setup;
        setup.clock = &clock;
        setup.keepAwake = &lock;
        setup.borrowsEngine = true;
        setup.keepsAwake = keepsAwake;
        setup.followsBuffering = followsBuffering;
        setup.showsErrors = showsErrors;
        session.start(setup);
        FakeMediaEngine engine;
        QVERIFY(await(engine.open(kUrl)));
        session.follow(&engine);

        engine.play();
        QCOMPARE(lock.isHeld(), keepsAwake);
        QSignalSpy positions(&session, &PlaybackSession::positionChanged);
        engine.emitBuffered(30000);
        engine.emitBuffering(true);
        QCOMPARE(session.buffered(), followsBuffering ? 30000 : 0);
        QCOMPARE(session.isBuffering(), followsBuffering);
        // Only the buffered end sends positionChanged; the buffering state does not. When
        // buffering is not followed, neither value changes and no signal is sent.
        QCOMPARE(positions.count(), followsBuffering ? 1 : 0);
        engine.emitPosition(1500);
        engine.emitDuration(9000);
        // Position and duration are followed whatever the flags say, so they add two signals: 1 +
        // 2 = 3 with buffering, 0 + 2 = 2 without.
        QCOMPARE(positions.count(), followsBuffering ? 3 : 2);
        engine.emitError(QStringLiteral("could not load the media: HTTP 404 Not Found"));
        // 25 steps of 100 ms make 2500 ms, past the two seconds an engine error waits before its
        // panel shows, so a missing panel means it was held back and not just late.
        for (int i = 0; i < 25; ++i) {
            clock.advance(100);
            QCoreApplication::processEvents();
        }
        QCOMPARE(session.hasError(), showsErrors);
    }

    void playPausePlaysThroughTheOwnerWhenAsked()
    {
        // Only the rig's clock, lock and unstarted session are used; the setup below borrows an
        // engine instead of making one.
        Rig rig(false);
        int plays = 0;
        PlaybackSession::Setup setup;
        setup.clock = &rig.clock;
        setup.keepAwake = &rig.lock;
        setup.borrowsEngine = true;
        // When set, this runs in place of the engine's play, so the owner decides how playback
        // starts. Here it only counts, so the engine stays paused after the first toggle.
        setup.play = [&plays] { ++plays; };
        rig.session->start(setup);
        FakeMediaEngine engine;
        QVERIFY(await(engine.open(kUrl)));
        rig.session->follow(&engine);
        rig.session->togglePlay();
        QCOMPARE(plays, 1);
        QVERIFY(!engine.calls().contains(QStringLiteral("play")));
        // Pausing is the engine's own.
        engine.play();
        // The engine was started by hand above, so this toggle finds it playing and pauses it
        // directly; the owner's function is not called, and the count stays at 1.
        rig.session->togglePlay();
        QVERIFY(!engine.isPlaying());
        QCOMPARE(plays, 1);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for its
// signals and slots to work.
QTEST_MAIN(TestPlaybackSession)
#include "test_playback_session.moc"
