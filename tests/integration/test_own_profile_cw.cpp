// The own profile's continue-watching actions against the dev server: the offline re-merge
// that sends nothing, the removal that asks first (and forgets a download's record), and what
// a tap opens: the player at the saved position, the title page when the details fail, or the
// downloaded file.
#include "data/api/api_service.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/offline_watch_store.h"
#include "data/session/auth_provider.h"
#include "features/profile/presentation/profile_screen_state.h"
#include "foundation/credential_store.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace nivra::test;

// Each test starts signed in against a fresh dev server and an empty folder. The usual path is to
// put rows in place first, through the offline store, a saved watch status or a replaced answer,
// then open the screen, which loads them, and act on a row by its index. Results are read from the
// navigation stack, the toast, the stores and the server's request log.
class TestOwnProfileCw : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    // Holds the files of the services, so it has to outlive them.
    std::unique_ptr<TempDir> dir;
    // Shared by the screen and the toast; its time moves when a test advances it.
    std::unique_ptr<FakeClock> clock;
    // The services get a plain pointer to this store, so it must be destroyed after them.
    std::unique_ptr<MemoryCredentialStore> credentials;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppState> app;
    std::unique_ptr<AppToast> toast;

    devserver::DevServer &server() { return fx->server(); }
    // Valid while signed in, which init() checks before a test runs; the id is dereferenced
    // without a test.
    qint64 user() { return *app->auth()->userId(); }
    OfflineWatchStore *offline() { return services->stores()->offlineWatch(); }

    std::unique_ptr<ProfileScreenState> openScreen()
    {
        // The context is given this fixture's toast, so a test can read the message that the
        // screen shows.
        ScreenContext ctx = ScreenContext::of(app.get());
        ctx.toast = toast.get();
        auto s = std::make_unique<ProfileScreenState>(ctx, clock.get());
        // Starting begins the first load, and the wait runs the event loop until it has ended. A
        // timeout just prints a warning and still returns the screen, so the failure shows in the
        // caller's next check.
        s->start();
        if (!QTest::qWaitFor([&] { return !s->loading() && s->loaded(); }))
            qWarning() << "the first load did not end";
        return s;
    }
    // Gives -1 when no row has the id. Rows can move or go after a merge or a removal, so look the
    // index up again instead of keeping it across such a step.
    static int indexOf(const ProfileScreenState &s, qint64 id)
    {
        const QList<QJsonObject> rows = s.cwItems();
        for (int i = 0; i < rows.size(); ++i) {
            // A missing or non-integral id reads as 0, which matches none of the ids used in these
            // tests.
            if (rows.at(i).value("id").toInteger() == id)
                return i;
        }
        return -1;
    }
    // Stores a position for the signed-in user, in seconds. Recording the same content id again
    // replaces its position, which the re-merge test relies on. An empty path stands for a
    // download whose file is not known.
    void recordOffline(qint64 id, qint64 position, qint64 duration, const QString &path = QStringLiteral("/downloads/film.mp4"))
    {
        offline()->init(user());
        offline()->record(user(), {.contentId = id, .position = position, .duration = duration, .title = QStringLiteral("دانلودی"),
                                   .rowTitle = QStringLiteral("دانلودی"), .filePath = path, .quality = QStringLiteral("720p")});
    }
    // The first title of the catalogue that is not a series.
    qint64 someMovie()
    {
        // Tries ids 1 to 59 and skips those whose details fail. The result is 0 when none fits, so
        // callers check that it is above zero.
        for (qint64 id = 1; id < 60; ++id) {
            try {
                const Movie m = QCoro::waitFor(services->api()->getMovieDetails(id));
                if (!m.isSeries)
                    return id;
            } catch (const std::exception &) {
            }
        }
        return 0;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no test sees the rows,
    // hidden ids or routes of another.
    void init()
    {
        // The server comes first because the sign-in below needs it to answer.
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        dir = std::make_unique<TempDir>();
        clock = std::make_unique<FakeClock>();
        credentials = std::make_unique<MemoryCredentialStore>();
        AppServices::Options o;
        o.paths = AppPaths::under(dir->path());
        o.credentialStore = credentials.get();
        services = std::make_unique<AppServices>(o);
        app = std::make_unique<AppState>(services.get());
        toast = std::make_unique<AppToast>(clock.get());
        // Restoring a stored session has to finish before the login, or the two could overlap and
        // leave the wrong state.
        await(app->auth()->restored());
        QCoro::waitFor(app->auth()->login(QStringLiteral("demo"), QStringLiteral("nivra-demo-2024")));
        QVERIFY(app->auth()->signedIn());
    }
    // Users go before what they use: the app before the services it points to, the services before
    // their credential store and folder, the toast before its clock, and the server last.
    void cleanup()
    {
        app.reset();
        services.reset();
        toast.reset();
        credentials.reset();
        clock.reset();
        dir.reset();
        fx.reset();
    }

    // A recorded offline position reaches the rows 400 ms after the event, without a request;
    // a finished one takes its row away, and a hidden one never shows.
    void offlineRemergeSendsNothing()
    {
        recordOffline(9001, 600, 6000);
        auto s = openScreen();
        QTRY_VERIFY(s->lifeCycle() != nullptr);
        QVERIFY(indexOf(*s, 9001) >= 0);
        // A download is hidden under "dl:" and its content id. This is done before the record
        // exists, so the merge must filter the row when it first turns up.
        services->stores()->cwHidden()->hide(user(), QStringLiteral("dl:9003"));
        // Drops the requests of the first load, so that the final count covers the merges alone.
        server().clearRequestLog();

        recordOffline(9001, 3000, 6000);
        recordOffline(9003, 600, 6000);
        // Recording by itself does not tell the screen; this event does. One event covers both
        // records made above.
        services->channels()->cw()->offlineRecorded();
        // Moves the fake clock past the delay without sleeping. The retrying check after it runs
        // the event loop until the rows have changed.
        clock->advance(400);
        // value() gives an empty object for index -1, so a row that is missing for a moment reads
        // as 0 and the check tries again instead of crashing.
        QTRY_COMPARE(s->cwItems().value(indexOf(*s, 9001)).value("position").toInteger(), 3000);
        // 3000 of 6000 seconds is 50 percent, so the progress is worked out anew from the merged
        // position.
        QCOMPARE(s->cwItems().value(indexOf(*s, 9001)).value("progress").toDouble(), 50.0);
        QCOMPARE(indexOf(*s, 9003), -1);

        // 5990 of 6000 is about 99.8 percent: a title counts as finished without reaching its very
        // last second.
        recordOffline(9001, 5990, 6000);
        services->channels()->cw()->offlineRecorded();
        clock->advance(400);
        QTRY_COMPARE(indexOf(*s, 9001), -1);
        QCOMPARE(server().requestLog().size(), 0);
    }

    // The dialog asks first; no (or a tap outside) keeps the row; yes hides the download's "dl:"
    // id, deletes its offline record and says so.
    void removeAsksFirst()
    {
        recordOffline(9001, 600, 6000);
        auto s = openScreen();
        const int index = indexOf(*s, 9001);
        QVERIFY(index >= 0);

        // This call opens the dialog and changes nothing yet; the answer is what removes the row
        // or keeps it.
        s->removeCwItem(index);
        QVERIFY(s->removeDialogOpen());
        QCOMPARE(s->removeDialogText(), QStringLiteral("آیا مطمئنی «دانلودی» از لیست ادامه تماشا حذف شود؟"));
        s->answerRemoveDialog(false);
        QVERIFY(!s->removeDialogOpen());
        QVERIFY(indexOf(*s, 9001) >= 0);
        // A refusal must leave both stores alone, not just the visible list.
        QVERIFY(!services->stores()->cwHidden()->snapshot(user()).contains(QStringLiteral("dl:9001")));
        QCOMPARE(offline()->all(user()).size(), 1);

        // The index is still good, because the refusal did not change the rows.
        s->removeCwItem(index);
        s->answerRemoveDialog(true);
        // Checked without waiting: the row has to be gone as soon as the dialog is answered.
        QCOMPARE(indexOf(*s, 9001), -1);
        QVERIFY(services->stores()->cwHidden()->snapshot(user()).contains(QStringLiteral("dl:9001")));
        // With the record deleted as well, a later merge has nothing to build this row from.
        QCOMPARE(offline()->all(user()).size(), 0);
        QCOMPARE(toast->message(), QStringLiteral("از لیست ادامه تماشا حذف شد"));
    }

    // A server row: its plain id is hidden, nothing is sent, and the next load drops it again.
    void removingAServerRowHidesItsId()
    {
        const qint64 movie = someMovie();
        QVERIFY(movie > 0);
        // Puts a row on the server: 600 of 5400 seconds watched, with no episode id because it is
        // a movie.
        QCoro::waitFor(services->api()->saveWatchStatus(user(), movie, 600, 5400, std::nullopt, QStringLiteral("720p")));
        auto s = openScreen();
        const int index = indexOf(*s, movie);
        QVERIFY(index >= 0);
        server().clearRequestLog();
        s->removeCwItem(index);
        s->answerRemoveDialog(true);
        // A server row is hidden under its bare id, without the "dl:" used for downloads.
        QVERIFY(services->stores()->cwHidden()->snapshot(user()).contains(QString::number(movie)));
        QCOMPARE(server().requestLog().size(), 0);
        // The server was told nothing and still has the row, so this load shows that the hidden id
        // filters it out.
        await(s->loadData(true));
        QCOMPARE(indexOf(*s, movie), -1);
    }

    // A streamed movie opens the player at its position with exactly these arguments; failed
    // details open the title page built from the row.
    void openStreamedRow()
    {
        const qint64 movie = someMovie();
        QVERIFY(movie > 0);
        QCoro::waitFor(services->api()->saveWatchStatus(user(), movie, 600, 5400, std::nullopt, QStringLiteral("720p")));
        auto s = openScreen();
        NavigationProvider *nav = app->navigation();
        const int index = indexOf(*s, movie);
        QVERIFY(index >= 0);

        s->openCwItem(index);
        // The player opens after the details have arrived, hence the retry. value() also copes
        // with an empty stack, where last() would not.
        QTRY_COMPARE(nav->routeStack().value(nav->routeStack().size() - 1), QStringLiteral("/player"));
        const QVariantMap args = nav->routeStackArgs().last().toMap();
        // The keys of a QVariantMap come out sorted, so this list is alphabetical. Comparing it
        // whole also catches an argument that was added by accident.
        QCOMPARE(QStringList(args.keys()),
                 (QStringList{"episode_id", "movie", "quality", "start_position"}));
        QCOMPARE(args.value("movie").value<Movie>().id, movie);
        // The key is present with a null value, as the list above shows; it is not left out for a
        // movie.
        QVERIFY(args.value("episode_id").isNull());
        QCOMPARE(args.value("quality").toString(), QStringLiteral("720p"));
        // The row is in seconds and the player takes milliseconds: 600 becomes 600000.
        QCOMPARE(args.value("start_position").toLongLong(), 600000);

        // From here on the details request is refused, while the row and its index stay the same.
        devserver::Fault refusal;
        refusal.answer = devserver::Fault::Answer::ErrorEnvelope;
        server().setFault(QStringLiteral("get_movie_details"), refusal);
        // The player from the first tap is still on the stack, so the second tap is measured
        // against this size.
        const qsizetype pushed = nav->routeStack().size();
        s->openCwItem(index);
        QTRY_COMPARE(nav->routeStack().size(), pushed + 1);
        QCOMPARE(nav->routeStack().last(), QStringLiteral("/movie"));
        // The title page takes the Movie itself as its argument, not a map as the player does.
        QCOMPARE(nav->routeStackArgs().last().value<Movie>().id, movie);
    }

    // A series row from the server: an episode opens the player at its position (truncated)
    // with its quality and no season or episode numbers; a row whose episode came without an
    // id opens the series' title page instead.
    void openSeriesRow_data()
    {
        QTest::addColumn<bool>("withEpisodeId");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("keys");
        // The keys are the exact player arguments; an empty list marks the case that opens the
        // title page.
        QTest::newRow("an episode") << true << "/player" << QStringList{"episode_id", "movie", "quality", "start_position"};
        QTest::newRow("no episode id") << false << "/movie" << QStringList();
    }
    void openSeriesRow()
    {
        QFETCH(bool, withEpisodeId);
        QFETCH(QString, route);
        QFETCH(QStringList, keys);
        const QList<qint64> series = server().seed().seriesIds();
        QVERIFY(!series.isEmpty());
        const qint64 seriesId = series.first();
        const qint64 episodeId = server().seed().firstEpisodeOf(seriesId);
        QVERIFY(episodeId > 0);
        // The position has a fraction to tell cutting from rounding: 600.7 must become 600 and
        // then 600000, not 601000. The season and episode numbers are present so that the test can
        // show they are not passed on.
        QJsonObject episode{{"season_number", 1}, {"episode_number", 2}, {"position", 600.7}, {"duration", 2700},
                            {"progress", "22.2"}, {"quality", "720p"}, {"last_watched_at", "2026-03-01 10:00:00"}};
        if (withEpisodeId)
            episode.insert("episode_id", episodeId);
        devserver::Fault rows;
        rows.answer = devserver::Fault::Answer::ReplaceData;
        rows.dataReplacement = QJsonArray{QJsonObject{{"id", seriesId}, {"title", "سریال"}, {"is_series", 1},
                                                      {"last_watched_at", "2026-03-01T10:00:00Z"}, {"episodes", QJsonArray{episode}}}};
        // Has to be set before the screen opens, since the first load is what fetches these rows.
        server().setFault(QStringLiteral("get_continue_watching"), rows);
        auto s = openScreen();
        NavigationProvider *nav = app->navigation();
        const int index = indexOf(*s, seriesId);
        QVERIFY(index >= 0);
        // Confirms that the row itself carries the difference: a missing id is undefined and so
        // not a number.
        QCOMPARE(s->cwItems().at(index).value("episode_id").isDouble(), withEpisodeId);

        const qsizetype pushed = nav->routeStack().size();
        s->openCwItem(index);
        QTRY_COMPARE(nav->routeStack().size(), pushed + 1);
        QCOMPARE(nav->routeStack().last(), route);
        // Ends the title page case here, because its argument is a Movie and has no map to look
        // into.
        if (keys.isEmpty()) {
            QCOMPARE(nav->routeStackArgs().last().value<Movie>().id, seriesId);
            return;
        }
        const QVariantMap args = nav->routeStackArgs().last().toMap();
        QCOMPARE(QStringList(args.keys()), keys);
        QCOMPARE(args.value("movie").value<Movie>().id, seriesId);
        QCOMPARE(args.value("episode_id").toLongLong(), episodeId);
        QCOMPARE(args.value("quality").toString(), QStringLiteral("720p"));
        QCOMPARE(args.value("start_position").toLongLong(), 600000);
    }

    // A downloaded movie plays its file offline; without a path it says the file is missing.
    void openDownloadedRow()
    {
        recordOffline(9001, 600, 6000);
        // Same kind of record without a file path: it still gets a row, and the difference shows
        // when it is tapped.
        recordOffline(9002, 300, 6000, QString());
        auto s = openScreen();
        NavigationProvider *nav = app->navigation();
        QVERIFY(indexOf(*s, 9001) >= 0);
        QVERIFY(indexOf(*s, 9002) >= 0);
        // Neither tap below may ask the server for anything; the count at the end covers both.
        server().clearRequestLog();

        s->openCwItem(indexOf(*s, 9001));
        QTRY_COMPARE(nav->routeStack().value(nav->routeStack().size() - 1), QStringLiteral("/player"));
        const QVariantMap args = nav->routeStackArgs().last().toMap();
        QCOMPARE(QStringList(args.keys()),
                 (QStringList{"movie", "offline", "offline_ask_resume", "offline_row_title", "offline_series_id",
                              "offline_series_title", "quality", "start_position"}));
        const Movie m = args.value("movie").value<Movie>();
        QCOMPARE(m.id, 9001);
        // The movie is built from the offline record, with the file's path standing where a
        // stream's address would be.
        QCOMPARE(m.videoUrl, QStringLiteral("/downloads/film.mp4"));
        QVERIFY(!m.isSeries);
        QCOMPARE(args.value("offline").toBool(), true);
        // For a movie this is its own content id, though it is no series, and the series title
        // stays empty.
        QCOMPARE(args.value("offline_series_id").toLongLong(), 9001);
        QCOMPARE(args.value("offline_series_title").toString(), QString());
        QCOMPARE(args.value("offline_row_title").toString(), QStringLiteral("دانلودی"));
        QCOMPARE(args.value("offline_ask_resume").toBool(), true);
        QCOMPARE(args.value("start_position").toLongLong(), 600000);
        QCOMPARE(args.value("quality").toString(), QStringLiteral("720p"));

        const qsizetype pushed = nav->routeStack().size();
        s->openCwItem(indexOf(*s, 9002));
        // The message is there as soon as the call returns, and the unchanged stack shows that no
        // player was opened for the missing file.
        QCOMPARE(toast->message(), QStringLiteral("فایل دانلودشده در دسترس نیست"));
        QCOMPARE(nav->routeStack().size(), pushed);
        QCOMPARE(server().requestLog().size(), 0);
    }
};

QTEST_MAIN(TestOwnProfileCw)
#include "test_own_profile_cw.moc"
