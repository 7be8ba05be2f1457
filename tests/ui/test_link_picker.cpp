// The link picker against the dev server: a cached answer shown at once and refreshed behind
// the list with the choice kept, the exact "/player" map of a confirmed watch (title and
// episode), a malformed answer that fails without touching the cache, the mode filter and the
// copy toast, and the download choice with the toast the download engine's answer earns.
#include "features/title/presentation/link_picker_state.h"
#include "title_rig.h"
#include "ui_test_support.h"

#include "data/download/download_database.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Drives LinkPickerState through a whole visit: picker() builds it for a title and a mode, start()
// loads the links from the cache or the dev server, and confirm() opens the player or starts a
// download. One server fixture serves all the tests, while each test makes its own TitleRig, whose
// cache, navigation, toast and clock show the results. Server faults delay or spoil answers and
// are cleared before each test. Titles come from titleRecord(), which also fills flags, airing
// days and a view count so that the watch test can see them dropped.
Movie titleRecord(qint64 id, const QString &title)
{
    Movie m;
    m.id = id;
    m.title = title;
    m.posterUrl = QStringLiteral("/images/poster/%1.jpg").arg(id);
    m.genre = QStringLiteral("Drama");
    m.director = QStringLiteral("X");
    m.isTrending = true;
    m.isAiring = true;
    m.airingDays = QStringList{QStringLiteral("MON")};
    m.viewsCount = 9;
    return m;
}

} // namespace

class TestLinkPicker : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;

    // The scope makes the rig's context current while the state is built and set up, and ends on
    // return, so start() later runs outside it. The state works on the rig's objects, so callers
    // declare the rig first and it is destroyed last.
    std::unique_ptr<LinkPickerState> picker(TitleRig &rig, const Movie &movie, bool download)
    {
        const ScreenContextScope scope(rig.context());
        auto state = std::make_unique<LinkPickerState>();
        state->setMovie(movie);
        state->setDownload(download);
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        fx = std::make_unique<DevServerFixture>();
        // When a check fails in initTestCase(), Qt Test runs none of the test functions, so a
        // server that does not listen shows up once, here.
        QVERIFY(fx->isListening());
    }
    // Runs before every test function and every data row. Without it a delay or patch set by one
    // test would still act on the next.
    void init()
    {
        fx->server().clearFaults();
        fx->server().clearRequestLog();
    }

    void cacheHitShowsAtOnceAndTheRefreshKeepsTheChoice()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        // Filled as the title page's prefetch fills it.
        QCoro::waitFor(rig.links->prefetch(LinksCache::movieKey(7), [&rig]() -> QCoro::Task<QJsonObject> {
            // The closure is a temporary, but waitFor() blocks until the prefetch is done, so it
            // and the captured rig outlive the coroutine.
            co_return co_await rig.services->api()->getMovieLinks(7);
        }));
        QVERIFY(rig.links->contains(LinksCache::movieKey(7)));
        devserver::Fault slow;
        // Set only after the prefetch, so that it slows just the refresh. The 300 ms leave time to
        // check the cached list and make a choice before the new answer arrives.
        slow.delayMs = 300;
        fx->server().setFault(QStringLiteral("get_movie_links"), slow);
        // The prefetch has already been logged, so the refresh is recognised by a rise above this
        // count.
        const int before = fx->server().requestCount(QStringLiteral("get_movie_links"));

        auto state = picker(rig, titleRecord(7, QStringLiteral("شهر ارواح")), false);
        state->start();
        // Checked straight after start(), without waiting for events, so the list must have come
        // from the cache.
        QVERIFY(!state->loading());
        QVERIFY(state->showCategories());
        // Watch mode: original, dubbed, hard-subbed, low quality.
        QCOMPARE(state->categories(), (QStringList{"زبان اصلی", "دوبله فارسی", "زیرنویس چسبیده", "کیفیت کم"}));
        QCOMPARE(state->links()->count(), 3); // original 1080, 2160 and 720
        // The last of the three links, not the first, so a refresh that fell back to the default
        // choice would be noticed below.
        state->selectLink(2);
        QCOMPARE(state->links()->get(2).value(QStringLiteral("selected")).toBool(), true);
        QCOMPARE(state->links()->get(0).value(QStringLiteral("selected")).toBool(), false);

        // Created after selectLink(), so signals from the choice itself are not recorded. The test
        // first waits for the request to reach the server, then for the change its answer causes.
        QSignalSpy changed(state.get(), &LinkPickerState::changed);
        QTRY_VERIFY(fx->server().requestCount(QStringLiteral("get_movie_links")) > before);
        QVERIFY(changed.wait(5000));
        QCOMPARE(state->selectedCategory(), 0);
        QCOMPARE(state->selectedIndex(), 2);
        QCOMPARE(state->links()->get(2).value(QStringLiteral("quality")).toString(), QStringLiteral("720p BluRay"));

        // A pill selects its category and its first link.
        state->selectCategory(3);
        // Category 3 is the low quality one. Its single link replaces the three shown before, so
        // the old index 2 could not have been kept.
        QCOMPARE(state->links()->count(), 1);
        QCOMPARE(state->links()->get(0).value(QStringLiteral("quality")).toString(), QStringLiteral("—"));
        // The row carries a ready label for its type, here the one for online playback.
        QCOMPARE(state->links()->get(0).value(QStringLiteral("typeLabel")).toString(), QStringLiteral("پخش آنلاین"));
    }

    void confirmingWatchPushesThePlayerMap_data()
    {
        // Both rows run the same steps; the flag decides whether the episode fields are set and
        // which values the player map must hold.
        QTest::addColumn<bool>("episode");
        QTest::newRow("title") << false;
        QTest::newRow("episode") << true;
    }
    void confirmingWatchPushesThePlayerMap()
    {
        QFETCH(bool, episode);
        TitleRig rig(fx->origin(), std::nullopt);
        const Movie movie = titleRecord(1, QStringLiteral("Silent River"));
        auto state = picker(rig, movie, false);
        // Looked up in the server's seed, so the picker asks for the links of an episode the
        // server knows.
        const qint64 episodeId = fx->server().seed().firstEpisodeOf(4);
        if (episode) {
            // The episode fields go in before start(), since they decide which links are loaded.
            state->setEpisodeIdValue(episodeId);
            state->setSeasonNumberValue(1);
            state->setEpisodeNumberValue(1);
            state->setEpisodeTitleValue(QStringLiteral("فصل ۱ - قسمت ۱"));
        }
        QSignalSpy closing(state.get(), &LinkPickerState::closeRequested);
        state->start();
        QTRY_VERIFY(!state->loading());
        QVERIFY(state->hasLinks());
        // Copied before confirm(), for comparison with the map afterwards. The check above matters
        // here, as selectedLink() is dereferenced; no link was picked by hand, so this is the
        // picker's own first choice.
        const QJsonObject chosen = *state->selection().selectedLink();
        state->confirm();
        QCOMPARE(closing.count(), 1);
        QCOMPARE(rig.nav.routeStack(), QStringList{QStringLiteral("/player")});
        const QVariantMap args = rig.nav.routeStackArgs().last().toMap();
        // A QVariantMap keeps its keys sorted, hence the alphabetical list. Comparing the full
        // list also catches a key too many.
        QCOMPARE(args.keys(), (QStringList{"episode_id", "episode_number", "episode_title", "movie", "quality", "season_number",
                                           "user_selected_link"}));
        const Movie copy = args.value(QStringLiteral("movie")).value<Movie>();
        QCOMPARE(copy.id, movie.id);
        QCOMPARE(copy.title, movie.title);
        // The copy's video address is the chosen link's url made absolute with the server's
        // address.
        QCOMPARE(copy.videoUrl, rig.services->api()->server().absoluteMediaUrl(chosen.value(QStringLiteral("url")).toString()));
        // Flags, airing data and counters are not carried over.
        QVERIFY(!copy.isTrending && !copy.isAiring && copy.airingDays.isEmpty() && copy.viewsCount == 0);
        QCOMPARE(args.value(QStringLiteral("quality")).toString(), chosen.value(QStringLiteral("quality")).toString());
        QCOMPARE(args.value(QStringLiteral("user_selected_link")), QVariant(true));
        if (episode) {
            QCOMPARE(args.value(QStringLiteral("episode_id")).toLongLong(), episodeId);
            QCOMPARE(args.value(QStringLiteral("season_number")).toLongLong(), 1);
            QCOMPARE(args.value(QStringLiteral("episode_number")).toLongLong(), 1);
            QCOMPARE(args.value(QStringLiteral("episode_title")).toString(), QStringLiteral("فصل ۱ - قسمت ۱"));
        } else {
            for (const char *key : {"episode_id", "season_number", "episode_number", "episode_title"}) {
                // value() gives a null variant for a missing key too, so contains() has to prove
                // that the key is there with a null value.
                QVERIFY2(args.contains(QLatin1String(key)), key);
                QVERIFY2(args.value(QLatin1String(key)).isNull(), key);
            }
            // titleRecord() sets no subtitle, so this address was filled in on the way to the
            // player, and made absolute like the video's.
            QCOMPARE(copy.subtitleUrl, rig.services->api()->server().absoluteMediaUrl(QStringLiteral("/subtitles/movie-1.srt")));
        }
    }

    void malformedAnswerFailsWithoutTouchingTheCache()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        devserver::Fault patch;
        patch.answer = devserver::Fault::Answer::PatchData;
        // The server still answers, but links is a string where a list is expected, so the failure
        // lies in reading the answer, not in the connection.
        patch.dataPatch = {{QStringLiteral("links"), QStringLiteral("broken")}};
        fx->server().setFault(QStringLiteral("get_movie_links"), patch);
        auto state = picker(rig, titleRecord(1, QStringLiteral("Silent River")), false);
        state->start();
        QTRY_VERIFY(!state->loading());
        QVERIFY(!state->error().isEmpty());
        QVERIFY(!rig.links->contains(LinksCache::movieKey(1)));
        // Lets timers that are already due run, so a save put off to the next turn would have
        // happened before the preferences are checked.
        rig.clock.advance(0);
        QVERIFY(!rig.services->preferences()->contains(QStringLiteral("nivra_links_cache_v1")));
    }

    void onlyDownloadLinksWhenWatching()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        // Put straight into the cache, so both pickers below have their answer as soon as start()
        // returns and need no waiting.
        rig.links->put(LinksCache::movieKey(77),
                       QJsonObject{{QStringLiteral("links"), QJsonArray{QJsonObject{{QStringLiteral("url"), QStringLiteral("/x")},
                                                                                    {QStringLiteral("type"), QStringLiteral("download")}}}}});
        auto watch = picker(rig, titleRecord(77, QStringLiteral("x")), false);
        watch->start();
        // The only link is of type download, which watch mode filters out. The same cached entry
        // gives the download picker one link.
        QVERIFY(!watch->hasLinks());
        auto download = picker(rig, titleRecord(77, QStringLiteral("x")), true);
        download->start();
        QVERIFY(download->hasLinks());
        download->copyLink();
        QCOMPARE(rig.copied, rig.services->api()->server().absoluteMediaUrl(QStringLiteral("/x")));
        // Compared exactly, including the two spaces in the middle; the cached link holds nothing
        // but a url and a type.
        QCOMPARE(rig.toast->message(), QStringLiteral("لینک دانلود  کپی شد"));
    }

    void downloadToastFollowsTheEngine()
    {
        // The test transfers a real file, so without the sample clips it is skipped rather than
        // failed.
        if (!fx->hasSampleMedia())
            QSKIP("no sample clips");
        TitleRig rig(fx->origin(), std::nullopt);
        // Waits until the manager is ready, before any picker can hand it a download.
        QCoro::waitFor(rig.services->downloadManager()->init());
        const Movie clip = titleRecord(1, QStringLiteral("Silent River"));

        // No folder chosen: nothing starts and the sheet stays.
        rig.folderPicked = false;
        auto refused = picker(rig, clip, true);
        refused->start();
        QTRY_VERIFY(!refused->loading());
        QSignalSpy refusedDone(refused.get(), &LinkPickerState::actionFinished);
        refused->confirm();
        // confirm() finishes later, through actionFinished, and does so for a refusal too. The spy
        // is made beforehand so that the signal cannot be missed.
        QTRY_COMPARE(refusedDone.count(), 1);
        // The user was asked for a folder exactly once; the refusal is not followed by a second
        // question.
        QCOMPARE(rig.folderAsks, 1);
        QVERIFY(refused->isOpen());
        QVERIFY(rig.services->downloadDatabase()->getAllDownloads().isEmpty());

        rig.folderPicked = true;
        auto first = picker(rig, clip, true);
        first->start();
        QTRY_VERIFY(!first->loading());
        // The first link: the original 1080p file (the feature clip).
        QSignalSpy firstDone(first.get(), &LinkPickerState::actionFinished);
        first->confirm();
        QTRY_COMPARE(firstDone.count(), 1);
        // Unlike after the refusal, a started download closes the sheet, and the toast offers the
        // way to the downloads.
        QVERIFY(!first->isOpen());
        QCOMPARE(rig.toast->message(), QStringLiteral("دانلود شروع شد"));
        QCOMPARE(rig.toast->actionLabel(), QStringLiteral("برو به دانلودها"));

        // Once the file is complete, the same choice says so instead.
        DownloadDatabase *db = rig.services->downloadDatabase();
        // The answer below depends on the finished file, so the test waits for the completed
        // record, up to 20 seconds for the transfer.
        QTRY_VERIFY_WITH_TIMEOUT(db->getAllDownloads(QStringLiteral("completed")).size() == 1, 20000);
        auto again = picker(rig, clip, true);
        again->start();
        QTRY_VERIFY(!again->loading());
        QSignalSpy againDone(again.get(), &LinkPickerState::actionFinished);
        // A new picker for the same title starts on the same first link, so this asks for the very
        // file that is already complete.
        again->confirm();
        QTRY_COMPARE(againDone.count(), 1);
        QCOMPARE(rig.toast->message(), QStringLiteral("این فایل قبلاً دانلود شده است"));
    }
};

QTEST_MAIN(TestLinkPicker)
#include "test_link_picker.moc"
