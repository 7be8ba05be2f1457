// The media engine over real libmpv, on clips made with ffmpeg for the test.
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv_properties.h"
#include "media_test_support.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

// Exercises LibmpvEngine through its public calls and signals, with real decoding but no window
// and, in most tests, a null audio output. One clip of about five seconds is made up front, and
// each test builds its own engine, so no playback state carries over. Opens, seeks and property
// writes are awaited; state that libmpv reports afterwards, such as playing, duration or tracks,
// is polled with QTRY checks. Failures are expected as MediaEngineError, while an open that a
// later call replaces simply yields false.
class TestMediaEngine : public QObject
{
    Q_OBJECT

    TempDir m_tmp;
    QString m_clip;

    // Without video output and with null audio the tests need neither a display nor a sound
    // device, and playback time still advances.
    static std::unique_ptr<LibmpvEngine> makeEngine()
    {
        LibmpvEngine::Options options;
        options.video = LibmpvEngine::VideoOutput::None;
        options.audioOutput = QStringLiteral("null");
        return std::make_unique<LibmpvEngine>(options);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_clip = makeTestClip();
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    // The type of each expected value also picks how configuration() compares it.
    void configuration_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("no downloader") << "ytdl" << QVariant(false);
        QTest::newRow("no scripts") << "load-scripts" << QVariant(false);
        QTest::newRow("no default keys") << "input-default-bindings" << QVariant(false);
        QTest::newRow("no window keys") << "input-vo-keyboard" << QVariant(false);
        QTest::newRow("no controller") << "osc" << QVariant(false);
        QTest::newRow("title") << "title" << QVariant(QStringLiteral("Nivra Player"));
        QTest::newRow("last frame kept") << "keep-open" << QVariant(true);
        QTest::newRow("starts paused") << "pause" << QVariant(true);
        // 268435456 bytes is 256 MiB (256 × 1024 × 1024), for the data ahead and again for the
        // data behind.
        QTest::newRow("buffer") << "demuxer-max-bytes" << QVariant(qlonglong(268435456));
        QTest::newRow("back buffer") << "demuxer-max-back-bytes" << QVariant(qlonglong(268435456));
        QTest::newRow("no pitch correction") << "audio-pitch-correction" << QVariant(false);
    }
    void configuration()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        auto engine = makeEngine();
        QVERIFY(engine->isStarted());
        const QVariant value = engine->rawProperty(name);
        // Byte sizes are compared as numbers, so it does not matter which numeric type the
        // property arrives in. Flags and strings must match in type and value.
        if (expected.typeId() == QMetaType::LongLong)
            QCOMPARE(value.toLongLong(), expected.toLongLong());
        else
            QCOMPARE(value, expected);
    }

    void protocolWhitelist()
    {
        auto engine = makeEngine();
        const QVariant opts = engine->rawProperty(QStringLiteral("demuxer-lavf-o"));
        // This option goes to FFmpeg's demuxers and limits the protocols they may open. The whole
        // string is compared, so adding, dropping or reordering an entry fails.
        QCOMPARE(opts.toMap().value(QStringLiteral("protocol_whitelist")).toString(),
                 QStringLiteral("http,https,file,tcp,udp,rtmp,rtsp,tls,crypto"));
    }

    void opensPausedThenPlays()
    {
        auto engine = makeEngine();
        QSignalSpy loaded(engine.get(), &MediaEngine::loaded);
        QSignalSpy playing(engine.get(), &MediaEngine::playingChanged);
        QVERIFY(await(engine->open(m_clip)));
        QCOMPARE(loaded.count(), 1);
        // Times are in milliseconds. A container rarely ends exactly on the second, hence the 100
        // ms of room.
        QTRY_VERIFY(qAbs(engine->duration() - 5000) < 100);
        QVERIFY(!engine->isPlaying());
        QCOMPARE(engine->position(), 0);

        engine->play();
        QTRY_VERIFY(engine->isPlaying());
        QTRY_VERIFY(engine->position() > 200);
        QTRY_VERIFY(engine->bufferedEnd() > 0);
        engine->pause();
        QTRY_VERIFY(!engine->isPlaying());
        // One change to playing and one back to paused; a higher count would mean the state
        // flickered on the way.
        QCOMPARE(playing.count(), 2);

        // Opened to play at once.
        MediaOpenOptions now;
        // Pausing is the default, so playing at once has to be asked for. The same engine is
        // reused, which also covers a second open after a pause.
        now.startPaused = false;
        QVERIFY(await(engine->open(m_clip, now)));
        QTRY_VERIFY(engine->isPlaying());
    }

    void tracksAreListed()
    {
        auto engine = makeEngine();
        QSignalSpy tracks(engine.get(), &MediaEngine::tracksChanged);
        QVERIFY(await(engine->open(m_clip)));
        QTRY_COMPARE(engine->audioTracks().size(), 1);
        // Track ids start at 1, and 0 stands for no track selected, as the subtitle check below
        // shows for a clip without subtitles.
        QTRY_COMPARE(engine->currentAudioTrack().id, 1);
        QVERIFY(engine->subtitleTracks().isEmpty());
        QCOMPARE(engine->currentSubtitleTrack().id, 0);
        QVERIFY(tracks.count() >= 1);

        QSignalSpy current(engine.get(), &MediaEngine::currentTracksChanged);
        // Choosing 0 switches the sound off, and choosing 1 brings the same track back.
        engine->selectAudioTrack(0);
        QTRY_COMPARE(engine->currentAudioTrack().id, 0);
        QVERIFY(current.count() >= 1);
        engine->selectAudioTrack(1);
        QTRY_COMPARE(engine->currentAudioTrack().id, 1);
    }

    void volumeSpeedMute()
    {
        // No file is open here: these settings must be accepted before the first open.
        auto engine = makeEngine();
        engine->setVolume(35);
        engine->setSpeed(1.5);
        engine->setMuted(true);
        QTRY_COMPARE(engine->volume(), 35.0);
        QTRY_COMPARE(engine->speed(), 1.5);
        QTRY_VERIFY(engine->isMuted());
        // A volume above the range is cut to 100 and not refused.
        engine->setVolume(250);
        QTRY_COMPARE(engine->volume(), 100.0);
    }

    void seekMovesThePosition()
    {
        auto engine = makeEngine();
        // With nothing loaded there is no position to move to, so the seek must throw and not wait
        // forever.
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(engine->seek(1000)));
        QVERIFY(await(engine->open(m_clip)));
        await(engine->seek(3000));
        // The position is read without polling: once the awaited seek returns, it must already be
        // the new one. 100 ms of room allows for landing on a nearby frame.
        QVERIFY2(qAbs(engine->position() - 3000) < 100, qPrintable(QString::number(engine->position())));
        QVERIFY(!engine->isPlaying());
        await(engine->seek(1200));
        QVERIFY2(qAbs(engine->position() - 1200) < 100, qPrintable(QString::number(engine->position())));
    }

    void endOfFile()
    {
        auto engine = makeEngine();
        QSignalSpy completed(engine.get(), &MediaEngine::completedChanged);
        QVERIFY(await(engine->open(m_clip)));
        // Starting at 4500 leaves about half a second to play, which keeps the test short.
        await(engine->seek(4500));
        engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(engine->isCompleted(), 5000);
        // Reaching the end must be announced once, with true as the argument.
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).toBool(), true);
        // The last frame stays: not playing, still loaded, near the end.
        QTRY_VERIFY(!engine->isPlaying());
        QVERIFY(engine->position() > 4500);
        // Seeking back clears the end.
        await(engine->seek(0));
        // The flag has to drop after the seek, or the player would go on showing a finished title
        // while standing at its start.
        QTRY_VERIFY(!engine->isCompleted());
    }

    void missingFileFails()
    {
        auto engine = makeEngine();
        QSignalSpy errors(engine.get(), &MediaEngine::errorOccurred);
        // The failure arrives in two ways, as an exception to the caller that awaits and as a
        // signal to listeners, and both are checked.
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(engine->open(m_tmp.path(QStringLiteral("missing.mp4")))));
        QVERIFY(!errors.isEmpty());
        QVERIFY(!engine->isPlaying());
        // The engine goes on working.
        QVERIFY(await(engine->open(m_clip)));
    }

    void notMediaFails()
    {
        const QString junk = m_tmp.path(QStringLiteral("junk.mp4"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file exists and can be read, so unlike the missing file this one fails when its
        // content is probed.
        f.write(QByteArray(4096, 'x'));
        f.close();
        auto engine = makeEngine();
        QSignalSpy errors(engine.get(), &MediaEngine::errorOccurred);
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(engine->open(junk)));
        QVERIFY(!errors.isEmpty());
    }

    // An audio output that cannot open leaves the video playing without sound: libmpv logs
    // that at error level, from the audio driver and from the player core, yet it is no error
    // of the playback.
    void missingAudioDeviceIsNoPlaybackError()
    {
        // Points PulseAudio clients at a socket that does not exist, so the audio output cannot
        // connect even on a machine with sound.
        qputenv("PULSE_SERVER", "unix:/nonexistent/nivra-test-pulse");
        LibmpvEngine::Options options;
        options.video = LibmpvEngine::VideoOutput::None;
        options.audioOutput = QStringLiteral("pulse");
        auto engine = std::make_unique<LibmpvEngine>(options);
        // The video track (to no output) keeps the clock going without sound.
        await(engine->setRawProperty(QStringLiteral("vid"), QStringLiteral("auto")));
        QSignalSpy errors(engine.get(), &MediaEngine::errorOccurred);
        QVERIFY(await(engine->open(m_clip)));
        engine->play();
        // Passing one second shows that playback carries on after the audio failure, with time for
        // a stray error to arrive before the check.
        QTRY_VERIFY(engine->position() > 1000);
        qunsetenv("PULSE_SERVER");
        // value() gives an empty text where the list has no entry, so building the message is
        // harmless when there was no error.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        QVERIFY(engine->isPlaying());
    }

    void laterOpenReplacesEarlier()
    {
        auto engine = makeEngine();
        // Both opens are started before either is awaited, so the second overtakes the first in
        // flight. The caller of the first gets false, which tells being replaced apart from
        // failing.
        auto first = engine->open(m_clip);
        auto second = engine->open(m_clip);
        QCOMPARE(await(std::move(first)), false);
        QCOMPARE(await(std::move(second)), true);

        auto third = engine->open(m_clip);
        // A stop ends a pending open in the same way, with false and no exception.
        engine->stop();
        QCOMPARE(await(std::move(third)), false);
        QCOMPARE(engine->duration(), 0);
    }

    void stopResetsPosition()
    {
        auto engine = makeEngine();
        QVERIFY(await(engine->open(m_clip)));
        await(engine->seek(2000));
        QTRY_VERIFY(engine->duration() > 0);
        // The spy is created after the open and the seek, so it counts only what stop() causes.
        QSignalSpy position(engine.get(), &MediaEngine::positionChanged);
        engine->stop();
        // Read straight after the call: stop() resets position and duration itself and does not
        // leave that to a later report from libmpv.
        QCOMPARE(engine->position(), 0);
        QCOMPARE(engine->duration(), 0);
        QCOMPARE(position.count(), 1);
        // libmpv's own "no position" that follows does not move it again.
        QTRY_VERIFY(engine->rawProperty(QStringLiteral("idle-active")).toBool());
        // Once libmpv is idle its own reports have come in, and the count must still be 1.
        QCOMPARE(position.count(), 1);
    }

    void headersReachTheServer()
    {
        ClipServer server(m_clip);
        auto engine = makeEngine();
        // Sets user agent and referrer as player properties first. The headers given with the open
        // name a different user agent, so the checks below show which of the two wins.
        const auto result = await(applyMpvProperties(engine.get(),
            {{QStringLiteral("user-agent"), QStringLiteral("Mozilla/5.0 (Linux; Android 12; Nivra/1.0) Chrome/120.0.0.0")},
             {QStringLiteral("referrer"), QStringLiteral("http://127.0.0.1/")}}));
        QVERIFY(result.allOk());
        MediaOpenOptions options;
        options.httpHeaders = {{QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)")},
                               {QStringLiteral("Accept"), QStringLiteral("*/*")},
                               {QStringLiteral("Accept-Encoding"), QStringLiteral("identity")},
                               {QStringLiteral("Connection"), QStringLiteral("keep-alive")}};
        QVERIFY(await(engine->open(server.url(), options)));
        QTRY_VERIFY(qAbs(engine->duration() - 5000) < 100);
        const auto requests = server.requests();
        QVERIFY(!requests.isEmpty());
        // One playback may take several requests, and each has to carry the headers.
        for (const auto &r : requests) {
            // The first 21 characters cover the method, the path and the start of the HTTP
            // version, so anything appended to the path would fail.
            QCOMPARE(r.value(":request").left(21), QByteArray("GET /media/clip.mp4 H"));
            // The value from the open wins: it lacks the browser part that the property has.
            QCOMPARE(r.value("user-agent"), QByteArray("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)"));
            QCOMPARE(r.value("accept"), QByteArray("*/*"));
            QCOMPARE(r.value("accept-encoding"), QByteArray("identity"));
            // The open gave no referrer, so the one from the property is sent.
            QCOMPARE(r.value("referer"), QByteArray("http://127.0.0.1/"));
        }

        // The headers belong to that load: a later one without them sends none of ours.
        ClipServer plain(m_clip);
        QVERIFY(await(engine->open(plain.url())));
        QVERIFY(!plain.requests().isEmpty());
        QVERIFY(plain.requests().constFirst().value("accept-encoding") != "identity");
    }

    void destroyedWhilePlaying()
    {
        auto engine = makeEngine();
        QVERIFY(await(engine->open(m_clip)));
        engine->play();
        QTRY_VERIFY(engine->position() > 100);
        // Work in flight when the engine goes fails cleanly instead of hanging.
        auto seek = engine->seek(4000);
        auto prop = engine->setRawProperty(QStringLiteral("volume"), QStringLiteral("20"));
        // Two properties in one batch, to see how a batch reports work that was cut off.
        auto batch = applyMpvProperties(engine.get(), {{QStringLiteral("speed"), QStringLiteral("2")},
                                                       {QStringLiteral("volume"), QStringLiteral("30")}});
        // The event loop has not run since the three calls above were made, so they are still
        // pending when the engine is destroyed.
        engine.reset();
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(std::move(seek)));
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(std::move(prop)));
        const MpvPropertyResult r = await(std::move(batch));
        // A batch does not throw. It counts what was applied and lists the names that failed in
        // the order given, so both turn up here.
        QCOMPARE(r.applied, 0);
        QCOMPARE(r.failed, (QStringList{QStringLiteral("speed"), QStringLiteral("volume")}));

        // An open in flight too.
        auto other = makeEngine();
        // This engine is destroyed straight after the open starts. That counts as a failure and
        // throws, unlike being replaced by a later open, which gives false.
        auto open = other->open(m_clip);
        other.reset();
        QVERIFY_THROWS_EXCEPTION(MediaEngineError, await(std::move(open)));
    }

    void propertiesOnTheRealEngine()
    {
        auto engine = makeEngine();
        // A name libmpv does not know is libmpv's own refusal: not reported, and the batch goes on.
        const MpvPropertyResult r = await(applyMpvProperties(engine.get(),
            {{QStringLiteral("volume"), QStringLiteral("40")},
             {QStringLiteral("no-such-property"), QStringLiteral("1")},
             {QStringLiteral("speed"), QStringLiteral("1.25")},
             {QStringLiteral("sub-visibility"), QStringLiteral("no")}}));
        // All four count as applied, the unknown name included, because the engine took the
        // request even though libmpv refused it.
        QCOMPARE(r.applied, 4);
        QVERIFY(r.allOk());
        QCOMPARE(engine->rawProperty(QStringLiteral("volume")).toDouble(), 40.0);
        QCOMPARE(engine->rawProperty(QStringLiteral("speed")).toDouble(), 1.25);
        QCOMPARE(engine->rawProperty(QStringLiteral("sub-visibility")).toBool(), false);
        // rawProperty() above could be checked at once, while volume() is polled because it may
        // follow the change a little later.
        QTRY_COMPARE(engine->volume(), 40.0);

        await(setMpvProperty(engine.get(), QStringLiteral("volume"), QStringLiteral("55")));
        QCOMPARE(engine->rawProperty(QStringLiteral("volume")).toDouble(), 55.0);
        // An empty name is the media layer's own failure.
        const MpvPropertyResult bad = await(applyMpvProperties(engine.get(), {{QString(), QStringLiteral("1")},
                                                                             {QStringLiteral("volume"), QStringLiteral("60")}}));
        // The failed entry does not stop the batch: the volume after it is still set, giving one
        // applied and one failed.
        QCOMPARE(bad.applied, 1);
        QCOMPARE(bad.failed, QStringList{QString()});
        QCOMPARE(engine->rawProperty(QStringLiteral("volume")).toDouble(), 60.0);
    }
};

QTEST_MAIN(TestMediaEngine)
#include "test_media_engine.moc"
