// The player's subtitles over real libmpv on the dev server's sample clips: without a
// subtitle file the clip's embedded text track is chosen and its lines drawn by the overlay;
// with a file (a Persian one in Windows-1256) the track is turned off and the file's cue is
// drawn over the video. Writes the pictures of both and of the settings sheet to
// build/shots/subtitles/.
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

class TestSubtitleLibmpv : public QObject
{
    Q_OBJECT

    LibmpvRig m_rig;
    std::unique_ptr<ScreenContextScope> m_scope;

    static QString shotsDir()
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots/subtitles");
        QDir().mkpath(dir);
        return dir;
    }

    QVariantMap route(qint64 id, const QString &clip, const QString &subtitle)
    {
        Movie movie;
        movie.id = id;
        movie.title = QStringLiteral("سایه‌های شب");
        movie.videoUrl = m_rig.fx->mediaUrl(clip);
        movie.subtitleUrl = subtitle;
        return {{QStringLiteral("movie"), QVariant::fromValue(movie)}, {QStringLiteral("user_selected_link"), true}};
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
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.engines.allGone(), 10000);
        m_rig.engines.made.clear();
    }

    void cleanupTestCase() { m_scope.reset(); }

    // No subtitle file: the clip's text track is chosen and its lines reach the overlay.
    void embeddedTrackWithoutFile()
    {
        const QVariantMap arg = route(3, QStringLiteral("feature.mp4"), QString());
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), arg}}, QSize(1280, 720));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        SubtitleState *subs = state->subtitles();
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine() && state->session()->engine()->isPlaying(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine()->currentSubtitleTrack().id > 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(subs->text().contains(QStringLiteral("Sample subtitle")), 15000);
        QCOMPARE(subs->cueCount(), 0);
        QVERIFY(subs->available());
        // libmpv draws no text itself: the overlay does.
        QVERIFY(!state->session()->engine()->rawProperty(QStringLiteral("sub-visibility")).toBool());
        QVERIFY(screen.find(QStringLiteral("subtitleBox"))->isVisible());
        state->session()->engine()->pause();
        QTest::qWait(300);
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/embedded-track.png")));
        state->leave();
    }

    // A Windows-1256 file: its Persian cue over the video, the clip's own track turned off;
    // then the settings sheet over the playing screen.
    void fileCueAndSheet()
    {
        const QVariantMap arg = route(2, QStringLiteral("feature.mp4?s=1"), m_rig.fx->origin() + QStringLiteral("/subtitles/cp1256-0.srt"));
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), arg}}, QSize(1280, 720));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        SubtitleState *subs = state->subtitles();
        QTRY_VERIFY_WITH_TIMEOUT(subs->cueCount() == 12, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine() && state->session()->engine()->isPlaying(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(subs->text().startsWith(QStringLiteral("سلام")), 15000);
        QCOMPARE(state->session()->engine()->currentSubtitleTrack().id, 0);
        state->session()->engine()->pause();
        // libmpv answers the pause after every line the playback before it produced: a line of
        // the clip's own track would have reached the overlay by then.
        QTRY_VERIFY_WITH_TIMEOUT(!state->session()->engine()->isPlaying(), 10000);
        QVERIFY(!subs->text().contains(QStringLiteral("Sample")));
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/cue-over-video.png")));

        subs->openSheet();
        auto *panel = screen.find(QStringLiteral("subtitleSheetPanel"));
        QTRY_COMPARE(panel->x(), 1280.0 - 360.0);
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/sheet.png")));
        subs->change(QStringLiteral("sub_stroke_enabled"), true, true);
        subs->change(QStringLiteral("sub_stroke_color"), 8, true);
        subs->change(QStringLiteral("sub_bg_enabled"), false, true);
        subs->change(QStringLiteral("sub_color"), 6, true);
        QTRY_COMPARE(state->session()->engine()->rawProperty(QStringLiteral("sub-color")).toString().toLower(), QStringLiteral("#ffffd60a"));
        // The lower half of the list with the preview.
        auto *list = screen.find(QStringLiteral("subtitleSheetList"));
        QVERIFY(list);
        list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
        QTest::qWait(300);
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/sheet-stroke.png")));
        subs->closeSheet();
        state->leave();
    }

    // An episode of a series: the previous and next buttons, and a click on next switches to
    // the next episode of the season in place.
    void episodeButtons()
    {
        Movie series;
        series.id = 4;
        series.title = QStringLiteral("The Frozen Kingdom");
        series.isSeries = true;
        const QVariantMap arg{{QStringLiteral("movie"), QVariant::fromValue(series)},
                              {QStringLiteral("episode_id"), 7},
                              {QStringLiteral("season_number"), 2},
                              {QStringLiteral("episode_number"), 2}};
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), arg}}, QSize(1280, 720));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->episodes()->available(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!state->session()->isLoading() || state->showResumeDialog(), 15000);
        if (state->showResumeDialog())
            state->resumeFromStart();
        QVERIFY(state->episodes()->hasPrevious());
        QVERIFY(state->episodes()->hasNext());
        auto *next = screen.find(QStringLiteral("playerNextEpisode"));
        QVERIFY(next);
        QTRY_VERIFY(next->isVisible());
        QVERIFY(screen.find(QStringLiteral("playerPreviousEpisode"))->isVisible());
        QVERIFY(screen.grab().save(shotsDir() + QStringLiteral("/episode-buttons.png")));
        QTest::mouseClick(screen.view(), Qt::LeftButton, {}, next->mapToScene(QPointF(next->width() / 2, next->height() / 2)).toPoint());
        QTRY_COMPARE_WITH_TIMEOUT(state->episodeId(), std::optional<qint64>(8), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(state->movie().videoUrl.contains(QStringLiteral("e=8")), 10000);
        state->leave();
    }
};

QTEST_MAIN(TestSubtitleLibmpv)
#include "test_subtitle_libmpv.moc"
