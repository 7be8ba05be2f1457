// The title player's subtitles and episodes with the fake engine: a cue's window with the
// delay, the file winning over an embedded track, the style mirrored into libmpv and stored,
// the stream's own text, and episode switches (online against the dev server, offline from
// downloaded files) that save first and never keep the previous episode's subtitle file.
#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/stores/offline_watch_store.h"
#include "data/playback/subtitle_service.h"
#include "features/player/presentation/player_screen_state.h"
#include "foundation/preferences.h"
#include "platform/keep_awake.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "fake_clock.h"
#include "services_rig.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

const QString kSubUrl = QStringLiteral("https://subs.example.com/title/12.srt");

// One player with its own services: a fake clock, a fake engine, in-memory preferences.
class Rig : public nivra::test::ServicesRig
{
public:
    using ServicesRig::ServicesRig;

    PlayerScreenState *open(const QVariant &argument)
    {
        nav.push(QStringLiteral("/player"), argument);
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.navigationObject = &nav;
        ctx.keepAwake = &lock;
        ctx.currentUserId = [this] { return m_user; };
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = 180000;
            engine = e;
            return e;
        };
        {
            const ScreenContextScope scope(ctx);
            state = std::make_unique<PlayerScreenState>();
        }
        state->start(PlayerScreenState::fromRouteArgument(argument));
        return state.get();
    }

    template<typename F>
    bool until(F cond, int rounds = 400)
    {
        for (int i = 0; i < rounds; ++i) {
            if (cond())
                return true;
            QTest::qWait(5);
            clock.advance(50);
            QCoreApplication::processEvents();
        }
        return cond();
    }

    Preferences *prefs() const { return services->preferences(); }
    // Puts a subtitle text in the cache, so the player reads it without a network.
    void cacheSubtitle(const QString &url, const QString &text)
    {
        prefs()->setString(SubtitleService::cacheKey(url), text);
        prefs()->setInt(SubtitleService::cacheKey(url) + QStringLiteral("_time"), clock.nowMs());
    }

    NavigationProvider nav;
    NullKeepAwake lock;
    QPointer<FakeMediaEngine> engine;
    std::unique_ptr<PlayerScreenState> state;
};

Movie movie(qint64 id, const QString &url, const QString &subtitle = {}, bool series = false)
{
    Movie m;
    m.id = id;
    m.title = QStringLiteral("عنوان %1").arg(id);
    m.videoUrl = url;
    m.subtitleUrl = subtitle;
    m.isSeries = series;
    return m;
}

QVariantMap chosen(const Movie &m)
{
    return {{QStringLiteral("movie"), QVariant::fromValue(m)}, {QStringLiteral("user_selected_link"), true}};
}

const QString kSrt = QStringLiteral("1\n00:00:10,000 --> 00:00:12,000\nیک\nدو\n\n2\n00:00:20,000 --> 00:00:21,000\nsecond\n");

} // namespace

class TestSubtitlePlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    // With a delay of 2000 ms the cue of 10 s to 12 s shows from 12 s up to, not including,
    // 14 s; the file deselects the engine's own track.
    void delayedCueWindow_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("before") << qint64(11999) << QString();
        QTest::newRow("at 12 s") << qint64(12000) << QStringLiteral("یک\nدو");
        QTest::newRow("just before 14 s") << qint64(13999) << QStringLiteral("یک\nدو");
        QTest::newRow("at 14 s") << qint64(14000) << QString();
        QTest::newRow("second cue") << qint64(22500) << QStringLiteral("second");
    }
    void delayedCueWindow()
    {
        QFETCH(qint64, position);
        QFETCH(QString, text);
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        rig.prefs()->setDouble(QStringLiteral("sub_delay_ms"), 2000);
        rig.cacheSubtitle(kSubUrl, kSrt);
        PlayerScreenState *s = rig.open(chosen(movie(12, QStringLiteral("https://cdn.example.com/v.mp4"), kSubUrl)));
        SubtitleState *subs = s->subtitles();
        QVERIFY(rig.until([&] { return subs->cueCount() == 2; }));
        QVERIFY(rig.engine->calls().contains(QStringLiteral("sid 0")));
        QVERIFY(subs->available());

        rig.engine->emitPosition(position);
        QCOMPARE(subs->text(), text);
        QCOMPARE(subs->showing(), !text.isEmpty());
        // Subtitles off: nothing shown whatever the text.
        subs->change(QStringLiteral("subtitles_enabled"), false, true);
        QVERIFY(!subs->showing());
    }

    // While the timeline is dragged the cue stays as it was: position events then come from
    // the seeking engine, not from what the user watches.
    void cueHoldsDuringASeekDrag()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        rig.prefs()->setDouble(QStringLiteral("sub_delay_ms"), 2000);
        rig.cacheSubtitle(kSubUrl, kSrt);
        PlayerScreenState *s = rig.open(chosen(movie(12, QStringLiteral("https://cdn.example.com/v.mp4"), kSubUrl)));
        SubtitleState *subs = s->subtitles();
        QVERIFY(rig.until([&] { return subs->cueCount() == 2; }));
        rig.engine->emitPosition(12500);
        QCOMPARE(subs->text(), QStringLiteral("یک\nدو"));
        s->controls()->timelineDragStarted();
        QVERIFY(s->controls()->seekDragging());
        rig.engine->emitPosition(30000);
        QCOMPARE(subs->text(), QStringLiteral("یک\nدو"));
        s->controls()->timelineDragEnded();
        rig.engine->emitPosition(30000);
        QCOMPARE(subs->text(), QString());
    }

    // The style reaches libmpv at every open and after a committed change, and is stored; a
    // passing slider value only redraws.
    void mirrorAndStore()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        PlayerScreenState *s = rig.open(chosen(movie(12, QStringLiteral("https://cdn.example.com/v.mp4"))));
        SubtitleState *subs = s->subtitles();
        QVERIFY(rig.until([&] { return subs->mirrorRuns() >= 2; })); // at open and 500 ms later
        const QVariantMap raw = rig.engine->rawProperties();
        QCOMPARE(raw.value(QStringLiteral("sub-visibility")).toString(), QStringLiteral("no"));
        QCOMPARE(raw.value(QStringLiteral("sub-ass-style-overrides")).toString(), SubtitleStyle().assOverride());
        QCOMPARE(raw.value(QStringLiteral("sub-back-color")).toString(), QStringLiteral("#c7000000"));

        const int runs = subs->mirrorRuns();
        subs->change(QStringLiteral("sub_font_size"), 36, false);
        QCOMPARE(subs->fontSize(), 36.0);
        QCOMPARE(subs->mirrorRuns(), runs);
        QVERIFY(!rig.prefs()->contains(QStringLiteral("sub_font_size")) || rig.prefs()->getDouble(QStringLiteral("sub_font_size")) != 36.0);
        subs->change(QStringLiteral("sub_font_size"), 36, true);
        subs->change(QStringLiteral("sub_stroke_enabled"), true, true);
        subs->change(QStringLiteral("sub_stroke_color"), 8, true);
        subs->change(QStringLiteral("sub_delay_s"), -2.5, true);
        QVERIFY(rig.until([&] { return rig.engine->rawProperties().value(QStringLiteral("sub-delay")).toString() == QLatin1String("-2.500"); }));
        QCOMPARE(rig.engine->rawProperties().value(QStringLiteral("sub-scale")).toString(), QStringLiteral("2.00"));
        QCOMPARE(rig.engine->rawProperties().value(QStringLiteral("sub-border-color")).toString(), QStringLiteral("#e53935"));
        QCOMPARE(rig.prefs()->getDouble(QStringLiteral("sub_delay_ms")), -2500.0);
        QCOMPARE(rig.prefs()->getDouble(QStringLiteral("sub_font_size")), 36.0);
        QCOMPARE(rig.prefs()->getInt(QStringLiteral("sub_stroke_color")), 8);
        QCOMPARE(subs->delayLabel(), QStringLiteral("-2.5s"));
        QCOMPARE(subs->delayCaption(), QStringLiteral("تأخیر: -۲.۵ ثانیه"));
        QCOMPARE(subs->strokeColor(), QColor(0xE5, 0x39, 0x35));

        // A bitmap track is only shown or hidden.
        rig.engine->emitTracks({MediaTrack{7, MediaTrack::kSubtitle, QStringLiteral("PGS"), QStringLiteral("eng"), QStringLiteral("HDMV_PGS_SUBTITLE"), false, false, true}});
        Q_EMIT rig.engine->currentTracksChanged();
        QVERIFY(subs->isBitmapTrack());
        QVERIFY(rig.until([&] { return rig.engine->rawProperties().value(QStringLiteral("sub-visibility")).toString() == QLatin1String("yes"); }));
        subs->change(QStringLiteral("subtitles_enabled"), false, true);
        QVERIFY(rig.until([&] { return rig.engine->rawProperties().value(QStringLiteral("sub-visibility")).toString() == QLatin1String("no"); }));
    }

    // Without a file the stream's own text track is chosen and its text shown; it wins over a
    // file's cue when both are there.
    void embeddedTextTrack()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        PlayerScreenState *s = rig.open(chosen(movie(12, QStringLiteral("https://cdn.example.com/v.mp4"))));
        SubtitleState *subs = s->subtitles();
        QVERIFY(rig.until([&] { return subs->mirrorRuns() >= 1; }));
        QVERIFY(!subs->available());
        rig.engine->clearCalls();
        rig.engine->emitTracks({MediaTrack{1, MediaTrack::kAudio, {}, QStringLiteral("per"), QStringLiteral("aac"), true, false, true},
                                MediaTrack{2, MediaTrack::kSubtitle, {}, {}, QStringLiteral("subrip"), false, false, false},
                                MediaTrack{3, MediaTrack::kSubtitle, QStringLiteral("فارسی"), QStringLiteral("per"), QStringLiteral("mov_text"), false, false, false}});
        QVERIFY(rig.engine->calls().contains(QStringLiteral("sid 3")));
        QVERIFY(subs->available());
        rig.engine->emitSubtitleText(QStringLiteral("  خط اول\n\n  \nخط دوم "));
        QCOMPARE(subs->text(), QStringLiteral("خط اول\nخط دوم"));
        QVERIFY(subs->showing());
        rig.engine->emitSubtitleText(QString());
        QVERIFY(!subs->showing());
    }

    // Online: next and previous follow the season order; a switch saves the episode left
    // first; an episode without a subtitle file of its own shows none (never the previous
    // one's); subtitles come back on for the new episode, but the user's stored "off" stays.
    void onlineEpisodeSwitch()
    {
        DevServerFixture fx;
        Rig rig(fx.origin(), fx.demoUserId(), fx.demoToken());
        rig.prefs()->setBool(QStringLiteral("subtitles_enabled"), false);
        const QJsonObject answer = await(rig.services->api()->getMovieEpisodes(4));
        const QList<EpisodeEntry> order = EpisodeOrder::fromSeasons(answer);
        QVERIFY(order.size() >= 3);
        // The first episode has a subtitle file, the second none.
        PlayerScreenState *s = rig.open(QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(movie(4, QString(), QString(), true))},
                                                    {QStringLiteral("episode_id"), order[0].episodeId}});
        EpisodeNavState *eps = s->episodes();
        SubtitleState *subs = s->subtitles();
        QVERIFY(rig.until([&] { return eps->available(); }));
        QVERIFY(!eps->hasPrevious());
        QVERIFY(eps->hasNext());
        QCOMPARE(eps->nextEpisode()->episodeId, order[1].episodeId);
        QVERIFY(!subs->enabled());
        QVERIFY(rig.until([&] { return subs->cueCount() > 0; }));
        QVERIFY(rig.until([&] { return !s->session()->isLoading(); }));
        if (s->showResumeDialog())
            s->resumeFromStart();
        rig.engine->emitPosition(9500);
        fx.server().clearRequestLog();

        eps->next();
        QVERIFY(rig.until([&] { return s->episodeId() == order[1].episodeId && rig.engine->lastSource().contains(QStringLiteral("e=%1").arg(order[1].episodeId)); }));
        QVERIFY(rig.until([&] { return (subs->mirrorRuns() > 0 && !s->session()->isLoading()) || s->showResumeDialog(); }));
        QStringList actions;
        for (const auto &r : fx.server().requestLog()) {
            if (!r.action.isEmpty())
                actions << r.action + (r.action == QLatin1String("save_watch_status") ? QLatin1Char(':') + r.formValue(QStringLiteral("episode_id")) : QString());
        }
        const qsizetype saved = actions.indexOf(QStringLiteral("save_watch_status:%1").arg(order[0].episodeId));
        QVERIFY2(saved >= 0 && saved < actions.indexOf(QStringLiteral("get_episode_links")), qPrintable(actions.join(u' ')));
        QVERIFY(s->movie().subtitleUrl.isEmpty());
        QCOMPARE(subs->cueCount(), 0);
        QVERIFY(subs->enabled());
        QVERIFY(eps->hasPrevious());
        // A mirror ran after the switch and stored the style: the user's "off" is kept.
        QCOMPARE(rig.prefs()->getBool(QStringLiteral("subtitles_enabled")), std::optional<bool>(false));

        // And back: the first episode's own file is read again.
        eps->previous();
        QVERIFY(rig.until([&] { return s->episodeId() == order[0].episodeId && subs->cueCount() > 0; }));
    }

    // Offline: the next completed download of the series plays from its file.
    void offlineNextDownloaded()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        DownloadDatabase *db = rig.services->downloadDatabase();
        QDir().mkpath(db->downloadsDir());
        auto add = [&](qint64 id, int episode, const QString &status) {
            const QString file = db->downloadsDir() + QStringLiteral("/nivra_%1_480p.mp4").arg(id);
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write("x");
            db->insertDownload({{QStringLiteral("movie_id"), id}, {QStringLiteral("kind"), QStringLiteral("episode")},
                                {QStringLiteral("title"), QStringLiteral("سریال آفلاین فصل 1 قسمت %1").arg(episode)},
                                {QStringLiteral("series_id"), 40}, {QStringLiteral("quality"), QStringLiteral("480p")},
                                {QStringLiteral("file_path"), file}, {QStringLiteral("status"), status}});
            return file;
        };
        const QString first = add(41, 1, QStringLiteral("completed"));
        add(42, 2, QStringLiteral("downloading"));
        const QString third = add(43, 3, QStringLiteral("completed"));

        PlayerScreenState *s = rig.open(QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(movie(40, first, QString(), true))},
                                                    {QStringLiteral("offline"), true},
                                                    {QStringLiteral("episode_id"), 41},
                                                    {QStringLiteral("offline_series_id"), 40},
                                                    {QStringLiteral("offline_series_title"), QStringLiteral("سریال آفلاین")},
                                                    {QStringLiteral("season_number"), 1},
                                                    {QStringLiteral("episode_number"), 1}});
        EpisodeNavState *eps = s->episodes();
        QVERIFY(rig.until([&] { return eps->available(); }));
        QCOMPARE(eps->count(), 2);
        QVERIFY(rig.until([&] { return !s->session()->isLoading() || s->showResumeDialog(); }));
        rig.engine->emitPosition(30000);
        QVERIFY(eps->hasNext());
        eps->next();
        QVERIFY(rig.until([&] { return rig.engine->lastSource() == third; }));
        QCOMPARE(s->episodeId(), std::optional<qint64>(43));
        // The episode left was saved to the offline store first.
        OfflineWatchStore *store = rig.services->stores()->offlineWatch();
        store->init(5);
        QVERIFY(store->get(5, 41, true).has_value());
        QCOMPARE(store->get(5, 41, true)->pos, 30);
        QVERIFY(!eps->hasNext());
        QVERIFY(eps->hasPrevious());
    }

    // The overlay and the sheet in QML: the box shows the cue, the sheet opens from the
    // state, its toggle turns subtitles off, and a tap on the dark layer closes it.
    void overlayAndSheet()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        rig.cacheSubtitle(kSubUrl, kSrt);
        PlayerScreenState *s = rig.open(chosen(movie(12, QStringLiteral("https://cdn.example.com/v.mp4"), kSubUrl)));
        QVERIFY(rig.until([&] { return s->subtitles()->cueCount() == 2; }));
        rig.engine->emitPosition(10500);

        const QVariantMap props{{QStringLiteral("subtitles"), QVariant::fromValue(s->subtitles())}};
        QmlScreen overlay(QStringLiteral("SubtitleOverlay"), props);
        QVERIFY2(overlay.root(), qPrintable(overlay.errors()));
        auto *box = overlay.find(QStringLiteral("subtitleBox"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // One line a paragraph, each after its direction mark.
        QStringList lines;
        for (QQuickItem *line : itemsNamed(box, QStringLiteral("subtitleLine")))
            lines << line->property("text").toString();
        QCOMPARE(lines, (QStringList{QStringLiteral("\u200Fیک"), QStringLiteral("\u200Fدو")}));
        // Bottom 90 px above the video's bottom.
        QTRY_COMPARE(box->y() + box->height(), 800.0 - 90.0);

        QmlScreen sheetScreen(QStringLiteral("SubtitleSheet"), props);
        QVERIFY2(sheetScreen.root(), qPrintable(sheetScreen.errors()));
        QQuickItem *sheet = sheetScreen.root();
        QVERIFY(!sheet->isVisible());
        s->subtitles()->openSheet();
        auto *panel = sheetScreen.find(QStringLiteral("subtitleSheetPanel"));
        QTRY_COMPARE(panel->x(), 1280.0 - 360.0);
        auto *toggle = sheetScreen.find(QStringLiteral("subtitleEnabledToggle"));
        QVERIFY(toggle);
        QMetaObject::invokeMethod(toggle, "toggled", Q_ARG(bool, false));
        QVERIFY(!s->subtitles()->enabled());
        QVERIFY(!box->isVisible());
        s->subtitles()->closeSheet();
        QTRY_VERIFY(!sheet->isVisible());
    }

    // Where shader effects draw (the OpenGL run), the box frosts the video under it: the frost
    // is made, without a warning; the software scene graph builds none of it.
    void frostUnderTheBox()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        rig.cacheSubtitle(kSubUrl, kSrt);
        PlayerScreenState *s = rig.open(chosen(movie(12, QStringLiteral("https://cdn.example.com/v.mp4"), kSubUrl)));
        QVERIFY(rig.until([&] { return s->subtitles()->cueCount() == 2; }));
        QVERIFY(s->subtitles()->bgEnabled());
        rig.engine->emitPosition(10500);

        const QVariantMap props{{QStringLiteral("subtitles"), QVariant::fromValue(s->subtitles())}};
        QmlScreen overlay(QStringLiteral("SubtitleOverlay"), props);
        QVERIFY2(overlay.root(), qPrintable(overlay.errors()));
        QVERIFY(QTest::qWaitForWindowExposed(overlay.view()));
        auto *video = new QQuickItem(overlay.root());
        video->setSize(overlay.root()->size());
        overlay.root()->setProperty("videoItem", QVariant::fromValue(video));
        auto *box = overlay.find(QStringLiteral("subtitleBox"));
        QVERIFY(box && box->isVisible());
        QQuickItem *frost = overlay.find(QStringLiteral("subtitleFrost"));
        QVERIFY(frost);
        const bool shaders = overlay.view()->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
        QTRY_COMPARE(frost->property("frost").value<QQuickItem *>() != nullptr, shaders);
        QVERIFY(waitFrames(overlay.view(), 2));
        // The next cue and the box gone take the frost with them.
        rig.engine->emitPosition(60000);
        QTRY_VERIFY(!box->isVisible());
        QTRY_VERIFY(frost->property("frost").value<QQuickItem *>() == nullptr);
    }
};

QTEST_MAIN(TestSubtitlePlayer)
#include "test_subtitle_player.moc"
