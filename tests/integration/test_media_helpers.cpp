// The property helper, the keep-awake follower and the engine's change reporting, over the
// fake engine.
#include "platform/keep_awake.h"
#include "presentation/media/mpv_properties.h"
#include "presentation/media/playback_keep_awake.h"
#include "fake_media_engine.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

// Tests with an engine build their own FakeMediaEngine, so no recorded call or selected track
// carries over. They act on it, then read what it kept: calls() for the commands in order,
// rawProperties() for the stored values, and signal spies for what it reported.
class TestMediaHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void batchGoesOnAfterAFailure()
    {
        FakeMediaEngine engine;
        // A property named here fails when it is set, yet the attempt still lands in calls(), so
        // the call list below has all three entries.
        engine.failingProperties = {QStringLiteral("sub-ass-override")};
        const MpvPropertyResult r = await(applyMpvProperties(&engine,
            {{QStringLiteral("sub-visibility"), QStringLiteral("no")},
             {QStringLiteral("sub-ass-override"), QStringLiteral("strip")},
             {QStringLiteral("sub-font"), QStringLiteral("Ravi")}}));
        // Applied and failed add up to the batch: three properties with one refused give 2 and a
        // single name.
        QCOMPARE(r.applied, 2);
        QCOMPARE(r.failed, QStringList{QStringLiteral("sub-ass-override")});
        QVERIFY(!r.allOk());
        // Tried one after another, in the given order.
        QCOMPARE(engine.calls(), (QStringList{QStringLiteral("set sub-visibility=no"), QStringLiteral("set sub-ass-override=strip"),
                                              QStringLiteral("set sub-font=Ravi")}));
        // The property after the refused one must really reach the engine, not just be counted.
        QCOMPARE(engine.rawProperties().value(QStringLiteral("sub-font")).toString(), QStringLiteral("Ravi"));
    }

    void emptyBatch()
    {
        FakeMediaEngine engine;
        const MpvPropertyResult r = await(applyMpvProperties(&engine, {}));
        QCOMPARE(r.applied, 0);
        // allOk() means that nothing failed, not that something was set: it is true here with zero
        // applied.
        QVERIFY(r.allOk());
        QVERIFY(engine.calls().isEmpty());
    }

    void noEngine()
    {
        // Without an engine each property is reported as failed, in the given order, so the caller
        // can handle it like a batch that was refused.
        const MpvPropertyResult r = await(applyMpvProperties(nullptr, {{QStringLiteral("a"), QStringLiteral("1")},
                                                                       {QStringLiteral("b"), QStringLiteral("2")}}));
        QCOMPARE(r.applied, 0);
        QCOMPARE(r.failed, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // A single property never throws to its caller.
        await(setMpvProperty(nullptr, QStringLiteral("a"), QStringLiteral("1")));
        FakeMediaEngine engine;
        // Same promise with a live engine that refuses the property: the await returns normally,
        // and the call list proves that the set was tried.
        engine.failingProperties = {QStringLiteral("a")};
        await(setMpvProperty(&engine, QStringLiteral("a"), QStringLiteral("1")));
        QCOMPARE(engine.calls(), QStringList{QStringLiteral("set a=1")});
    }

    void keepAwakeFollowsPlayback()
    {
        // The follower gets plain pointers to the lock and the engine. The lock is declared first
        // and so destroyed last, which keeps it valid for the release at the end.
        NullKeepAwake lock;
        auto engine = std::make_unique<FakeMediaEngine>();
        {
            PlaybackKeepAwake follower(engine.get(), &lock);
            QVERIFY(!lock.isHeld());
            MediaOpenOptions playing;
            // Opening unpaused has to take the lock by itself, with no play() call.
            playing.startPaused = false;
            await(engine->open(QStringLiteral("http://127.0.0.1/v.mp4"), playing));
            QVERIFY(lock.isHeld());
            QVERIFY(!lock.reason().isEmpty());
            engine->pause();
            QVERIFY(!lock.isHeld());
            engine->play();
            QVERIFY(lock.isHeld());
            // Reaching the end releases the lock just as a pause does, and playing again takes it
            // back.
            engine->emitCompleted();
            QVERIFY(!lock.isHeld());
            engine->play();
            QVERIFY(lock.isHeld());
        }
        // The follower going releases the lock.
        QVERIFY(!lock.isHeld());
        // Three acquires: the open, the play after the pause and the play after the end.
        QCOMPARE(lock.acquireCount(), 3);

        // The engine is still playing from the last play(), so a new follower must read the
        // present state when it is built instead of waiting for a change.
        PlaybackKeepAwake follower(engine.get(), &lock);
        QVERIFY(lock.isHeld());
        // So does the engine going.
        engine.reset();
        QVERIFY(!lock.isHeld());
        // Four releases: the pause, the end of playback, the first follower going and the engine
        // going.
        QCOMPARE(lock.releaseCount(), 4);
    }

    void trackChangesAreReportedOnce()
    {
        FakeMediaEngine engine;
        QSignalSpy list(&engine, &MediaEngine::tracksChanged);
        QSignalSpy current(&engine, &MediaEngine::currentTracksChanged);
        MediaTrack a1{1, MediaTrack::kAudio, QStringLiteral("فارسی"), QStringLiteral("per"), QStringLiteral("aac"), true, false, true};
        MediaTrack a2{2, MediaTrack::kAudio, QStringLiteral("English"), QStringLiteral("eng"), QStringLiteral("aac"), false, false, false};
        // This subtitle shares id 1 with the first audio track, so a track is found by its kind
        // and id together.
        MediaTrack s1{1, MediaTrack::kSubtitle, QString(), QStringLiteral("per"), QStringLiteral("subrip"), false, false, false};
        engine.emitTracks({a1, a2, s1});
        QCOMPARE(list.count(), 1);
        // One report of tracks gives one signal of each sort, since the current audio track
        // changes along with the list.
        QCOMPARE(current.count(), 1);
        QCOMPARE(engine.currentAudioTrack().title, QStringLiteral("فارسی"));
        // Id 0 means that no subtitle track is selected.
        QCOMPARE(engine.currentSubtitleTrack().id, 0);
        QCOMPARE(engine.audioTracks().size(), 2);

        engine.selectAudioTrack(2);
        // Choosing another track leaves the list as it was, so just the second signal fires.
        QCOMPARE(list.count(), 1);
        QCOMPARE(current.count(), 2);
        QCOMPARE(engine.currentAudioTrack().language, QStringLiteral("eng"));
        // Selecting the track that is already current must stay silent.
        engine.selectAudioTrack(2);
        QCOMPARE(current.count(), 2);
        engine.selectSubtitleTrack(1);
        QCOMPARE(current.count(), 3);
        QCOMPARE(engine.currentSubtitleTrack().codec, QStringLiteral("subrip"));
    }

    void messagesLoseTheirQuery_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // Everything from the "?" to the next space or quote goes, including the full stop that
        // ended the sentence.
        QTest::newRow("token in query") << "cplayer: Failed to open https://cdn.example/v/1.m3u8?token=s3cret&x=1."
                                        << "cplayer: Failed to open https://cdn.example/v/1.m3u8";
        QTest::newRow("fragment") << "ffmpeg: http://h/a.mp4#t=5 failed" << "ffmpeg: http://h/a.mp4 failed";
        // The closing quote ends the address and is kept, along with the text after it.
        QTest::newRow("quoted") << "file: Cannot open 'http://h/a.mp4?k=v' now" << "file: Cannot open 'http://h/a.mp4' now";
        // The line break at the end is trimmed even when there is no address to shorten.
        QTest::newRow("no url") << "demux: timeout\n" << "demux: timeout";
        QTest::newRow("persian around") << "خطا http://h/a?b=c پخش" << "خطا http://h/a پخش";
    }
    void messagesLoseTheirQuery()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(scrubMediaMessage(message), expected);
    }
};

QTEST_MAIN(TestMediaHelpers)
#include "test_media_helpers.moc"
