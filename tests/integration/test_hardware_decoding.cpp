// Hardware decoding is looked for once per process: every player, the title player's session
// and a reel alike, opens with what was found, and where the machine has no decoding device
// libmpv tries none of them at the start of a decoder.
#include "features/reels/domain/reel_player_pool.h"
#include "presentation/media/media_layer.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/media/mpv/software_video_item.h"
#include "presentation/media/mpv_properties.h"
#include "presentation/media/playback_session.h"
#include "platform/keep_awake.h"
#include "media_test_support.h"
#include "ui_test_support.h"

#include <QScopeGuard>
#include <QTest>

#include <atomic>
#include <memory>

using namespace nivra::test;

namespace {

// libmpv's verbose log, as the engine passes it on: one line for each decoder started, and one
// for each hardware decoder it looks at.
std::atomic<int> g_decodersOpened{0};
std::atomic<int> g_hardwareDecodersTried{0};
QtMessageHandler g_previous = nullptr;

void countDecoderLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("libmpv:"))) {
        g_previous(type, context, message);
        return;
    }
    if (message.contains(QLatin1String("vd: Opening decoder")))
        ++g_decodersOpened;
    if (message.contains(QLatin1String("Looking at hwdec")))
        ++g_hardwareDecodersTried;
}

LibmpvEngine *verboseEngine()
{
    LibmpvEngine::Options options;
    options.audioOutput = QStringLiteral("null");
    options.logLevel = QStringLiteral("v");
    return new LibmpvEngine(options);
}

} // namespace

class TestHardwareDecoding : public QObject
{
    Q_OBJECT

    QString m_clip;
    NullKeepAwake m_lock;

    // Opens the clip as the title player does (its session sets the player's properties) and
    // waits for the first frame.
    void openAsTitle()
    {
        PlaybackSession session;
        PlaybackSession::Setup setup;
        setup.keepAwake = &m_lock;
        setup.createEngine = [] { return verboseEngine(); };
        setup.closeAtOnce = true;
        session.start(setup);
        SoftwareVideoItem item;
        item.setSize(QSizeF(320, 180));
        item.setEngine(session.engine());
        PlaybackSession::OpenRequest request;
        request.source = m_clip;
        request.autoPlay = true;
        request.accepts = [](const QString &) { return true; };
        QVERIFY(await(session.open(request)));
        QTRY_VERIFY_WITH_TIMEOUT(item.framesRendered() > 0, 30000);
        QCOMPARE(session.engine()->rawProperty(QStringLiteral("hwdec")).toString(), MediaLayer::hardwareDecoding());
        item.setEngine(nullptr);
        session.dispose();
    }

    // Opens the clip with a reel's properties, as the reels' pool does.
    void openAsReel()
    {
        std::unique_ptr<LibmpvEngine> engine(verboseEngine());
        SoftwareVideoItem item;
        item.setSize(QSizeF(320, 180));
        item.setEngine(engine.get());
        const MpvPropertyResult set = await(applyMpvProperties(engine.get(), ReelController::playerProperties()));
        QVERIFY(set.allOk());
        QVERIFY(await(engine->open(m_clip)));
        engine->play();
        QTRY_VERIFY_WITH_TIMEOUT(item.framesRendered() > 0, 30000);
        QCOMPARE(engine->rawProperty(QStringLiteral("hwdec")).toString(), MediaLayer::hardwareDecoding());
        item.setEngine(nullptr);
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        m_clip = makeTestClip();
        QVERIFY2(!m_clip.isEmpty(), "ffmpeg could not make the test clip");
    }

    void lookedForOnceAcrossOpens()
    {
        g_previous = qInstallMessageHandler(countDecoderLines);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(g_previous); });

        constexpr int kOpens = 4;
        for (int i = 0; i < kOpens; ++i) {
            if (i % 2 == 0)
                openAsTitle();
            else
                openAsReel();
            if (QTest::currentTestFailed())
                return;
        }
        // Each open started its own video decoder, and the machine was looked at only once.
        QVERIFY2(g_decodersOpened >= kOpens, qPrintable(QString::number(g_decodersOpened)));
        QCOMPARE(MediaLayer::hardwareDecodingProbes(), 1);
        // Without a device libmpv is told so, and tries no hardware decoder at all.
        if (MediaLayer::hardwareDecoding() == QLatin1String("no"))
            QCOMPARE(g_hardwareDecodersTried.load(), 0);
    }
};

QTEST_MAIN(TestHardwareDecoding)
#include "test_hardware_decoding.moc"
