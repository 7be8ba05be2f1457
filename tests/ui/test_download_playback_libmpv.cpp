// Offline playback from the downloads screen over real libmpv: two episodes of a dev-server
// series are downloaded by the real engine, the downloads screen's play action opens the player
// with its "/player" map, the player asks to resume the stored offline position and both answers
// behave, and "next" plays the next downloaded episode from its own file. The _gl run does the
// same through the OpenGL scene graph and pictures the question there.
#include "presentation/shell/screen_context.h"
#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/stores/offline_watch_store.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "features/player/presentation/player_screen_state.h"
#include "foundation/preferences.h"
#include "platform/keep_awake.h"
#include "presentation/kit/app_toast.h"
#include "presentation/media/mpv/libmpv_engine.h"
#include "presentation/navigation/navigation_provider.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "libmpv_rig.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace nivra::test;

namespace {

QString ep(const QString &series, int season, int episode)
{
    return series + QStringLiteral(" فصل ") + QString::number(season) + QStringLiteral(" قسمت ") + QString::number(episode);
}

void clickItem(QmlScreen &screen, QQuickItem *item)
{
    QTest::mouseClick(screen.view(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

} // namespace

class TestDownloadPlaybackLibmpv : public QObject
{
    Q_OBJECT

    LibmpvRig m_rig;
    std::unique_ptr<ScreenContextScope> m_scope;
    qint64 m_user = 0;
    qint64 m_seriesId = 0;
    QString m_seriesTitle;
    // The series' first two episodes: the first from the three-minute clip, the second from the
    // thirty-second one, so the playing file shows in the engine's duration.
    QList<qint64> m_episodes;
    AppToast m_toast{nullptr};
    std::unique_ptr<DownloadsScreenState> m_screen;
    QList<QPair<AppToast::ToastType, QString>> m_toasts;

    OfflineWatchStore *offline() const { return m_rig.services->stores()->offlineWatch(); }
    QString filmsDir() const { return m_rig.tmp.path() + QStringLiteral("/films"); }
    QString filePathOf(qint64 episodeId) const
    {
        return m_rig.services->downloadDatabase()->getDownload(DownloadKey::episode(episodeId)).value_or(QVariantMap{}).value("file_path").toString();
    }

    // The downloads screen's play action; the route it pushed.
    QVariantMap playFromDownloads(qint64 episodeId)
    {
        await(m_screen->loadDownloads());
        const int depth = m_rig.nav.depth();
        QSignalSpy finished(m_screen.get(), &DownloadsScreenState::actionFinished);
        m_screen->playOffline(QStringLiteral("episode:%1").arg(episodeId));
        if (!finished.count())
            finished.wait(10000);
        if (m_rig.nav.depth() != depth + 1 || m_rig.nav.routeStack().last() != QStringLiteral("/player"))
            return {};
        return m_rig.nav.routeStackArgs().last().toMap();
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
NIVRA_START_LIBMPV_RIG(m_rig);
        m_rig.services->api()->setToken(m_rig.fx->demoToken());
        m_user = m_rig.fx->demoUserId();
        QDir().mkpath(filmsDir());
        m_rig.services->preferences()->setString(QStringLiteral("nivra_download_dir_v1"), filmsDir());
        DownloadManager *engine = m_rig.services->downloadManager();
        await(engine->init());

        // A series of the dev server with downloadable episodes.
        devserver::DevSeed &seed = m_rig.fx->server().seed();
        for (const qint64 id : seed.seriesIds()) {
            if (seed.episodesOf(id).size() >= 2) {
                m_seriesId = id;
                break;
            }
        }
        m_seriesTitle = seed.titleRecord(m_seriesId).value("title").toString();
        QVERIFY(m_seriesId > 0);
        QVERIFY(!m_seriesTitle.isEmpty());
        for (const auto &episode : seed.episodesOf(m_seriesId).mid(0, 2))
            m_episodes.append(episode.id);
        QCOMPARE(m_episodes.size(), 2);

        // Downloaded through the engine, from the dev server's file host.
        const QStringList clips{QStringLiteral("feature.mp4"), QStringLiteral("dual-audio.mkv")};
        for (int i = 0; i < 2; ++i) {
            const QString url = m_rig.fx->mediaUrl(clips[i]) + QStringLiteral("?e=%1").arg(m_episodes[i]);
            QCOMPARE(await(engine->startDownload(url, DownloadKey::episode(m_episodes[i]), QString(), QStringLiteral("720p"), m_seriesId,
                                                 ep(m_seriesTitle, 1, i + 1))),
                     StartResult::Started);
        }
        for (const qint64 id : std::as_const(m_episodes)) {
            QTRY_COMPARE_WITH_TIMEOUT(m_rig.services->downloadDatabase()->getDownload(DownloadKey::episode(id))->value("status").toString(),
                                      QStringLiteral("completed"), 30000);
            QVERIFY(QFileInfo(filePathOf(id)).size() > 0);
        }
        QCOMPARE(QFileInfo(filePathOf(m_episodes[0])).size(), QFileInfo(m_rig.fx->server().mediaDir() + QStringLiteral("/feature.mp4")).size());

        // The downloads screen over the same engine and stores, and the player over the same
        // downloads database: the play action pushes the route the player is then built from.
        DownloadsScreenState::resetProcessStateForTests();
        ScreenContext downloads = m_rig.playerContext(m_user);
        downloads.toast = &m_toast;
        connect(&m_toast, &AppToast::toastChanged, this, [this] {
            if (m_toast.active())
                m_toasts.append({m_toast.type(), m_toast.message()});
        });
        downloads.homeLists = [this] {
            Movie title;
            title.id = m_seriesId;
            title.title = m_seriesTitle;
            title.isSeries = true;
            title.backdropUrl = m_rig.fx->origin() + QStringLiteral("/img/backdrop.jpg");
            return DownloadActionRules::HomeLists{{title}};
        };
        {
            const ScreenContextScope scope(downloads);
            m_screen = std::make_unique<DownloadsScreenState>(engine, m_rig.services->api(), &m_rig.nav);
        }
        m_screen->selectTab(DownloadGrouping::All);
        m_screen->componentComplete();
        QTRY_VERIFY(!m_screen->loading());

        m_scope = std::make_unique<ScreenContextScope>(m_rig.playerContext(m_user));
    }

    void cleanup()
    {
        QCOMPARE(PlayerScreenState::openPlayers(), 0);
        QTRY_VERIFY(m_rig.engines.allGone());
        m_rig.engines.made.clear();
        while (m_rig.nav.depth() > 0)
            m_rig.nav.pop();
    }

    void cleanupTestCase()
    {
        m_scope.reset();
        m_screen.reset();
    }

    // A stored position of 40 s: the route carries it with the question, "ادامه" plays on from
    // there, and "next" switches to the second episode's own file and plays it from the start.
    void resumeThenNextEpisode()
    {
        offline()->init(m_user);
        offline()->record(m_user, {.contentId = m_episodes[0], .isEpisode = true, .position = 40, .duration = 180});

        QVariantMap route = playFromDownloads(m_episodes[0]);
        QVERIFY2(!route.isEmpty(), "the play action opened no player");
        QVERIFY(m_toasts.isEmpty());
        const Movie movie = route.take(QStringLiteral("movie")).value<Movie>();
        QCOMPARE(movie.id, m_episodes[0]);
        QCOMPARE(movie.title, m_seriesTitle);
        QVERIFY(movie.isSeries);
        QCOMPARE(movie.videoUrl, filePathOf(m_episodes[0]));
        QCOMPARE(movie.backdropUrl, m_rig.fx->origin() + QStringLiteral("/img/backdrop.jpg"));
        const QVariantMap expected{{"episode_id", m_episodes[0]},
                                   {"season_number", 1},
                                   {"episode_number", 1},
                                   {"start_position", 40000},
                                   {"quality", "720p"},
                                   {"offline", true},
                                   {"offline_series_id", m_seriesId},
                                   {"offline_series_title", m_seriesTitle},
                                   {"offline_row_title", ep(m_seriesTitle, 1, 1)},
                                   {"offline_ask_resume", true}};
        QCOMPARE(route.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(route.value(it.key()).toString(), it.value().toString());

        const QVariantMap argument = m_rig.nav.routeStackArgs().last().toMap();
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), argument}}, QSize(1280, 800));
        QVERIFY2(screen.errors().isEmpty(), qPrintable(screen.errors()));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        if (isOpenGlRun() && screen.view()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("needs the OpenGL scene graph");

        // Opened paused at the stored point, behind the question.
        QTRY_VERIFY_WITH_TIMEOUT(state->showResumeDialog(), 15000);
        MediaEngine *engine = state->session()->engine();
        QVERIFY(engine);
        QVERIFY(!engine->isPlaying());
        QVERIFY2(qAbs(engine->position() - 40000) < 5000, qPrintable(QString::number(engine->position())));
        QVERIFY2(state->resumeText().contains(QStringLiteral("۰۰:۴۰")), qPrintable(state->resumeText()));
        auto *dialog = screen.find(QStringLiteral("playerResumeDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible() && dialog->opacity() >= 1.0);
        QVERIFY(screen.grab().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR), QStringLiteral("offline-resume"))));

        clickItem(screen, screen.find(QStringLiteral("playerResumeContinue")));
        QTRY_VERIFY(!state->showResumeDialog());
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 40500, 10000);
        QVERIFY(engine->position() >= 35000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->duration() > 170000, 10000);

        // "next": the list of downloaded episodes holds the second one.
        QTRY_VERIFY_WITH_TIMEOUT(state->episodes()->hasNext(), 10000);
        QCOMPARE(state->episodes()->count(), 2);
        state->controls()->showControls();
        auto *next = screen.find(QStringLiteral("playerNextEpisode"));
        QVERIFY(next);
        QTRY_VERIFY(next->isVisible() && state->controls()->controlsVisible());
        clickItem(screen, next);
        QTRY_COMPARE_WITH_TIMEOUT(state->movie().videoUrl, filePathOf(m_episodes[1]), 10000);
        MediaEngine *nextEngine = state->session()->engine();
        QVERIFY(nextEngine);
        QTRY_VERIFY_WITH_TIMEOUT(nextEngine->isPlaying(), 15000);
        // The thirty-second clip, from its start.
        QTRY_VERIFY_WITH_TIMEOUT(nextEngine->duration() > 25000 && nextEngine->duration() < 35000, 10000);
        QVERIFY2(nextEngine->position() < 10000, qPrintable(QString::number(nextEngine->position())));
        QVERIFY(!state->showResumeDialog());
        QCOMPARE(state->episodeBadge(), QStringLiteral("ف ۱ · ق ۲"));
        QVERIFY(!state->episodes()->hasNext());
        QVERIFY(state->episodes()->hasPrevious());

        // The switch saved the first episode's position as an episode's record, not a title's.
        const auto record = offline()->get(m_user, m_episodes[0], true);
        QVERIFY(record);
        QVERIFY2(record->pos >= 40, qPrintable(QString::number(record->pos)));
        QVERIFY(!offline()->get(m_user, m_episodes[0], false));
        QVERIFY2(!state->session()->hasError(), qPrintable(state->session()->errorMessage()));

        // Leaving records the second episode as its own episode: its numbers and its file.
        state->leave();
        QCOMPARE(m_rig.nav.depth(), 0);
        QTRY_VERIFY(offline()->get(m_user, m_episodes[1], true));
        const OfflineWatchRecord second = *offline()->get(m_user, m_episodes[1], true);
        QCOMPARE(second.season, 1);
        QCOMPARE(second.episode, 2);
        QCOMPARE(second.seriesId, m_seriesId);
        QCOMPARE(second.title, m_seriesTitle);
        QCOMPARE(second.path, filePathOf(m_episodes[1]));
        QVERIFY(!offline()->get(m_user, m_episodes[1], false));
    }

    // "از اول" plays the same file from its start and the next opening asks no more once the
    // position is back under the threshold.
    void restartPlaysFromTheStart()
    {
        offline()->init(m_user);
        offline()->record(m_user, {.contentId = m_episodes[0], .isEpisode = true, .position = 90, .duration = 180});
        const QVariantMap route = playFromDownloads(m_episodes[0]);
        QVERIFY(!route.isEmpty());
        QCOMPARE(route.value("start_position").toLongLong(), 90000);
        QCOMPARE(route.value("offline_ask_resume").toBool(), true);

        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), route}}, QSize(1280, 800));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->showResumeDialog(), 15000);
        MediaEngine *engine = state->session()->engine();
        QVERIFY2(qAbs(engine->position() - 90000) < 5000, qPrintable(QString::number(engine->position())));
        auto *restart = screen.find(QStringLiteral("playerResumeRestart"));
        QVERIFY(restart);
        QTRY_VERIFY(restart->isVisible());
        clickItem(screen, restart);
        QTRY_VERIFY(!state->showResumeDialog());
        QTRY_VERIFY_WITH_TIMEOUT(engine->isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->position() > 500, 10000);
        QVERIFY2(engine->position() < 10000, qPrintable(QString::number(engine->position())));
        QCOMPARE(state->movie().videoUrl, filePathOf(m_episodes[0]));
        QVERIFY2(!state->session()->hasError(), qPrintable(state->session()->errorMessage()));
        state->leave();
        QCOMPARE(m_rig.nav.depth(), 0);
    }

    // The second episode has no stored position: it plays at once, without the question.
    void withoutPositionPlaysAtOnce()
    {
        offline()->init(m_user);
        offline()->remove(m_user, m_episodes[1], true);
        const QVariantMap route = playFromDownloads(m_episodes[1]);
        QVERIFY(!route.isEmpty());
        QCOMPARE(route.value("start_position").toLongLong(), 0);
        QCOMPARE(route.value("offline_ask_resume").toBool(), false);
        QmlScreen screen(QStringLiteral("PlayerScreen"), {{QStringLiteral("routeArgument"), route}}, QSize(640, 400));
        auto *state = screen.find<PlayerScreenState>(QStringLiteral("playerState"));
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->session()->engine() && state->session()->engine()->isPlaying(), 15000);
        QVERIFY(!state->showResumeDialog());
        QVERIFY(state->session()->engine()->position() < 5000);
        state->leave();
    }
};

QTEST_MAIN(TestDownloadPlaybackLibmpv)
#include "test_download_playback_libmpv.moc"
