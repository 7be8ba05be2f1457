// The playback session over real libmpv, against the dev server's sample clip: a stream opens
// with its fixed request headers and referrer, plays, reports its duration and position, keeps
// the system awake only while it plays, and its engine is gone after closing; a missing stream
// shows the error panel's text.
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/playback_session.h"
#include "libmpv_rig.h"
#include "test_support.h"
#include "ui_test_support.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <memory>
#include <vector>

using namespace nivra::test;

class TestPlaybackSessionLibmpv : public QObject
{
    Q_OBJECT

    LibmpvRig m_rig;

    // Silent engines without a video output: a session alone has no video item to draw into.
    // `audioOutput` empty: the platform's own list of outputs, as the app's engines have.
    PlaybackSession::Setup setup(const QString &audioOutput = QStringLiteral("null"),
                                 const QString &logLevel = QStringLiteral("error"))
    {
        PlaybackSession::Setup s;
        s.keepAwake = &m_rig.lock;
        s.createEngine = [this, audioOutput, logLevel] {
            LibmpvEngine::Options options;
            options.video = LibmpvEngine::VideoOutput::None;
            options.audioOutput = audioOutput;
            options.logLevel = logLevel;
            auto *engine = new LibmpvEngine(options);
            m_rig.engines.made << engine;
            return engine;
        };
        return s;
    }

    static PlaybackSession::OpenRequest request(const QString &source)
    {
        PlaybackSession::OpenRequest r;
        r.source = source;
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        NIVRA_START_LIBMPV_RIG(m_rig);
    }

    void cleanup()
    {
        QTRY_VERIFY(m_rig.engines.allGone());
        m_rig.engines.made.clear();
    }

    // The app's engines try the platform's audio outputs, never SDL's: on a machine without
    // sound (as here) several players would start SDL's audio at once and crash inside it. Four
    // engines open at once, with libmpv's log at its verbose level, which the engine passes on;
    // each either opens a real output or says it has no sound, and none tried SDL's.
    void triesThePlatformsAudioOutputs()
    {
        static std::atomic<int> noSound{0};
        static std::atomic<int> triedSdl{0};
        noSound = 0;
        triedSdl = 0;
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message.contains(QLatin1String("open/initialize audio device")))
                ++noSound;
            if (message.contains(QLatin1String("audio driver 'sdl'")))
                ++triedSdl;
            if (!message.contains(QLatin1String("libmpv:")))
                previous(type, context, message);
        });
        const auto restore = qScopeGuard([] { qInstallMessageHandler(previous); });

        DevServerFixture &fx = *m_rig.fx;
        std::vector<std::unique_ptr<PlaybackSession>> sessions;
        for (int i = 0; i < 4; ++i) {
            sessions.push_back(std::make_unique<PlaybackSession>());
            sessions.back()->start(setup(QString(), QStringLiteral("v")));
        }
        for (auto &session : sessions)
            QVERIFY(await(session->open(request(fx.mediaUrl(QStringLiteral("short.mp4"))))));
        const auto outputs = [&sessions] {
            QStringList names;
            for (auto &session : sessions) {
                const QString name = session->engine()->rawProperty(QStringLiteral("current-ao")).toString();
                if (!name.isEmpty())
                    names << name;
            }
            return names;
        };
        QTRY_VERIFY_WITH_TIMEOUT(outputs().size() + noSound >= int(sessions.size()), 15000);
        QVERIFY2(!outputs().contains(QLatin1String("sdl")), qPrintable(outputs().join(u',')));
        QCOMPARE(triedSdl.load(), 0);
        for (auto &session : sessions)
            session->dispose();
    }

    void playsAStreamWithItsHeaders()
    {
        DevServerFixture &fx = *m_rig.fx;
        fx.server().clearRequestLog();
        PlaybackSession session;
        session.start(setup());
        QVERIFY(await(session.open(request(fx.mediaUrl(QStringLiteral("short.mp4"))))));
        QVERIFY(!session.isLoading());
        QVERIFY2(!session.hasError(), qPrintable(session.errorMessage()));
        QTRY_VERIFY_WITH_TIMEOUT(session.position() > 1000, 15000);
        QVERIFY(session.isPlaying());
        QVERIFY(m_rig.lock.isHeld());
        // The clip lasts 20 s.
        QVERIFY2(qAbs(session.duration() - 20000) < 1000, qPrintable(QString::number(session.duration())));

        QList<devserver::LoggedRequest> media;
        for (const auto &r : fx.server().requestLog()) {
            if (r.path.startsWith(QLatin1String("/media/")))
                media << r;
        }
        QVERIFY(!media.isEmpty());
        for (const auto &r : std::as_const(media)) {
            QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/5.0 (Linux; Android 12; Nivra/1.0)"));
            QCOMPARE(r.header("Accept-Encoding"), QByteArray("identity"));
            QCOMPARE(r.header("Referer"), QByteArray("http://127.0.0.1/"));
        }

        session.togglePlay();
        QTRY_VERIFY(!session.isPlaying());
        QVERIFY(!m_rig.lock.isHeld());
        session.seekTo(12000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(session.engine()->position() - 12000) < 2500, 10000);
        session.dispose();
        QVERIFY(!session.engine());
    }

    void aMissingStreamShowsTheErrorPanel()
    {
        PlaybackSession session;
        session.start(setup());
        QVERIFY(!await(session.open(request(m_rig.fx->mediaUrl(QStringLiteral("no-such-clip.mp4?token=secret"))))));
        QVERIFY(session.hasError());
        QVERIFY(!session.isLoading());
        QCOMPARE(session.errorMessage(), QStringLiteral("خطا در بارگذاری ویدیو: could not load the media: loading failed"));
        QVERIFY(!session.errorMessage().contains(QStringLiteral("secret")));
        QVERIFY(!m_rig.lock.isHeld());
    }
};

QTEST_MAIN(TestPlaybackSessionLibmpv)
#include "test_playback_session_libmpv.moc"
