// The downloads screen's actions over a real downloads database and engine, with the dev server
// as the API and the file host: pause and resume with a fresh link of the row's own quality,
// bulk and series actions and their toasts, deletions with their dialogs and offline records,
// the folder toasts, the "/player" argument of offline playback and the way back to a title's
// page.
#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/stores/offline_watch_store.h"
#include "features/downloads/domain/download_action_rules.h"
#include "features/downloads/presentation/downloads_screen_state.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/screen_context.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace nivra::test;
using ToastType = AppToast::ToastType;
namespace Rules = DownloadActionRules;

namespace {

// Builds a row title the way the tests store episodes: ep("دارک", 2, 3) gives "دارک فصل 2 قسمت 3",
// with Latin digits. The deletion dialogs and the player arguments are checked against the series
// name, season and episode recovered from this one string, so its wording and spacing must stay as
// they are.
QString ep(const QString &series, int season, int episode)
{
    return series + QStringLiteral(" فصل ") + QString::number(season) + QStringLiteral(" قسمت ") + QString::number(episode);
}

// Returns the whole content, or an empty array when the file can't be opened. The byte-exact
// checks compare this with the sample clip.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets only the four fields the rules under test look at; everything else keeps the defaults of
// Movie.
Movie titled(qint64 id, const QString &title, bool series, const QString &backdrop = {})
{
    Movie m;
    m.id = id;
    m.title = title;
    m.isSeries = series;
    m.backdropUrl = backdrop;
    return m;
}

// Everything a run writes lands under the temporary directory and the preferences stay in memory,
// so no test sees what another one left behind. The fixture's origin is read here, so the dev
// server must already be listening.
AppServices::Options servicesFor(const TempDir &dir, DevServerFixture &fx)
{
    AppServices::Options o;
    o.paths = AppPaths::under(dir.path());
    o.server = ServerConfig(fx.origin(), QStringLiteral("nivra"));
    o.memoryPreferences = true;
    return o;
}

// One screen over its own preferences, downloads database, engine and API client, with the
// user, the home data's lists, the folder sheet and the toast its screen context gives.
struct Rig
{
    // The initialisers run in the order the members are declared, not in the order written here.
    // The context is built in the middle of this and takes the address of toast, which is why
    // toast is declared above scope, and scope above state.
    explicit Rig(DevServerFixture &fx)
        : services(servicesFor(dir, fx))
        , prefs(*services.preferences())
        , db(*services.downloadDatabase())
        , manager(*services.downloadManager())
        , api(*services.api())
        , offline(*services.stores()->offlineWatch())
        , scope(context())
        , state(&manager, &api, &nav)
    {
        // The folder is set and created before the engine starts, and seed() writes its files to
        // the same place. A test that needs another folder replaces the preference later through
        // setFolder().
        prefs.setString(QStringLiteral("nivra_download_dir_v1"), films());
        QDir().mkpath(films());
        await(manager.init());
        // Every toast raised, in order.
        QObject::connect(&toast, &AppToast::toastChanged, &toast, [this] {
            // The signal can fire more than once for one toast, for example when it goes away. A
            // toast counts only while it is active and has a serial not yet recorded, so each one
            // enters the list once and lastToast() stays the latest message raised.
            if (toast.active() && toast.serial() != shownSerial) {
                shownSerial = toast.serial();
                toasts.append({toast.type(), toast.message()});
            }
        });
        // The tab of every row.
        state.selectTab(DownloadGrouping::All);
        // No QML engine creates the state here, so the call that would follow its creation is made
        // by hand. The wait lets the first load end, so that it can't overlap with the rows a test
        // seeds next.
        state.componentComplete();
        QTRY_VERIFY(!state.loading());
    }

    QString films() const { return dir.path(QStringLiteral("films")); }

    // The lambdas read user, home and sheetAnswer when they are called, not when the context is
    // built. A test can therefore change them on a living Rig, as playerArguments does when it
    // signs the user out halfway. They capture this, so a Rig must stay where it was constructed.
    ScreenContext context()
    {
        ScreenContext ctx = ScreenContext::fromServices(&services);
        ctx.toast = &toast;
        ctx.currentUserId = [this] { return user; };
        ctx.homeLists = [this] { return home; };
        // Stands in for the folder sheet and answers at once with sheetAnswer; an empty optional
        // is a sheet closed without a choice.
        ctx.chooseDownloadFolder = [this](QQuickItem *) -> QCoro::Task<std::optional<QString>> { co_return sheetAnswer; };
        return ctx;
    }
    // The folder chosen before the sheet opens (none: the key is absent).
    void setFolder(const std::optional<QString> &folder)
    {
        if (folder)
            prefs.setString(QStringLiteral("nivra_download_dir_v1"), *folder);
        else
            prefs.remove(QStringLiteral("nivra_download_dir_v1"));
    }

    // Writes a row as the engine would have left it, with `partial` bytes of its file on disk.
    void seed(const QString &kind, qint64 id, const QString &title, const QString &status, qint64 seriesId,
              const QString &quality, const QString &url, const QByteArray &partial = {}, bool withFile = true)
    {
        // The name carries both id and kind, so an episode and a title with the same id get
        // separate files. Id 80 of kind "episode" becomes nivra_80_episode.mp4, the name
        // playerArguments looks for. Without a file the row stores an empty path.
        const QString path = withFile ? films() + QStringLiteral("/nivra_%1_%2.mp4").arg(id).arg(kind) : QString();
        // A failed QVERIFY marks the test as failed but returns only from this helper, before the
        // row is inserted; the calling test goes on.
        if (withFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(partial);
        }
        // The byte count matches what was just written, so row and file agree on where a resume
        // continues. The progress and the zero file size are fixed, whatever the partial holds.
        // Each row is created one second after the one before it, so no two rows tie on their
        // creation time.
        db.insertDownload({{"kind", kind}, {"movie_id", id}, {"title", title}, {"status", status}, {"series_id", seriesId},
                           {"quality", quality}, {"download_url", url}, {"file_path", path}, {"poster_url", QString()},
                           {"progress", 0.1}, {"file_size", 0}, {"downloaded_bytes", partial.size()},
                           {"created_at", qint64(1717200000000) + (++rows) * 1000}});
    }
    // seed() writes straight to the database, so a test calls this before it acts on the new rows
    // through the screen state.
    void reload() { await(state.loadDownloads()); }
    // A row that doesn't exist gives an empty string, so a comparison with a real status fails
    // instead of crashing.
    QString status(const DownloadKey &k) { return db.getDownload(k).value_or(QVariantMap{}).value("status").toString(); }
    QString lastToast() const { return toasts.isEmpty() ? QString() : toasts.last().second; }
    // Runs an invokable action and waits for its end.
    void act(const std::function<void()> &start)
    {
        // The spy is attached before the action starts, so an action that finishes within the call
        // itself is counted too. Every action passed in must end with actionFinished, even one
        // that finds nothing to do, or the wait runs out after 20 seconds.
        QSignalSpy finished(&state, &DownloadsScreenState::actionFinished);
        start();
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 20000);
    }

    // The order of these members matters. The references below point into services, which in turn
    // lives on files under dir, so these two come first and are destroyed last. The state comes
    // after the manager, the client, the navigation and the context it uses, so it is gone before
    // any of them.
    TempDir dir;
    AppServices services;
    Preferences &prefs;
    DownloadDatabase &db;
    DownloadManager &manager;
    ApiService &api;
    OfflineWatchStore &offline;
    NavigationProvider nav;
    AppToast toast{nullptr};
    // The signed-in user. The tests write their offline records under this same id 5; resetting it
    // means signed out.
    std::optional<qint64> user = 5;
    Rules::HomeLists home;
    std::optional<QString> sheetAnswer;
    ScreenContextScope scope;
    DownloadsScreenState state;
    QList<QPair<ToastType, QString>> toasts;
    int shownSerial = 0;
    int rows = 0;
};

} // namespace

// One dev server serves the whole class, while each test builds its own Rig with its own folder
// and database. What the tests share is therefore the server's faults and request log and the
// screen state's process-wide data, and init() resets these before every run.
class TestDownloadActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;

    // Appends a query to the clip's address. Markers such as "stored=3" reach the server's request
    // log, which is how a test tells the URL kept in a row from a fresh link. An empty query gives
    // the plain address.
    QString media(const QString &query) const { return fx->mediaUrl(QStringLiteral("feature.mp4")) + query; }
    // The expected content of a finished download. Tests also cut partial files from its start, so
    // a transfer that continues at the right offset must end up equal to the whole clip.
    QByteArray source() const { return readFile(fx->server().mediaDir() + QStringLiteral("/feature.mp4")); }
    // Keeps the file transfers and drops the API calls, in the order of the log, so last() is the
    // latest transfer.
    QList<devserver::LoggedRequest> mediaRequests() const
    {
        QList<devserver::LoggedRequest> out;
        for (const auto &r : fx->server().requestsFor(QString())) {
            if (r.path.startsWith(QLatin1String("/media/")))
                out.append(r);
        }
        return out;
    }
    // The ids of a series' first episodes on the dev server.
    QList<qint64> episodesOfSomeSeries(qint64 &seriesId)
    {
        devserver::DevSeed &seed = fx->server().seed();
        seriesId = 0;
        for (const qint64 id : seed.seriesIds()) {
            const auto episodes = seed.episodesOf(id);
            // Takes the first series with at least three episodes that have links, because the
            // test needs three fresh links to resume with. When no series qualifies, seriesId
            // stays 0.
            if (std::count_if(episodes.begin(), episodes.end(), [](const auto &e) { return e.links > 0; }) >= 3) {
                seriesId = id;
                break;
            }
        }
        QList<qint64> ids;
        for (const auto &episode : seed.episodesOf(seriesId).mid(0, 3))
            ids.append(episode.id);
        return ids;
    }

private Q_SLOTS:
    // Runs once before all tests. A skip here skips the whole class, since nearly every transfer
    // check needs the clip's bytes.
    void initTestCase()
    {
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        if (!fx->hasSampleMedia())
            QSKIP("no sample clips");
    }
    // Qt Test calls this before every test function and again for each data row, so request counts
    // start from zero each time.
    void init()
    {
        DownloadsScreenState::resetProcessStateForTests();
        fx->server().clearFaults();
        fx->server().clearRequestLog();
    }

    // ---- rules ---------------------------------------------------------------------------

    void freshLink_data()
    {
        QTest::addColumn<QVariantList>("links");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("expected");
        // Has the wanted quality and stands first in its lists, so only its type can rule it out.
        const QVariantMap watch{{"url", "w"}, {"quality", "720p"}, {"type", "Watch"}};
        // The spaces around the quality check that it is trimmed before the comparison, and the
        // empty type checks that a link without one still counts as a download.
        const QVariantMap hd{{"url", "hd"}, {"quality", " 720p "}, {"type", ""}};
        const QVariantMap sd{{"url", "sd"}, {"quality", "480p"}, {"type", "download"}};
        // Matches nothing because its URL is empty. In the row without a quality it stands before
        // "sd", which must win all the same.
        const QVariantMap noUrl{{"url", ""}, {"quality", "480p"}};
        QTest::newRow("own quality, watch-only skipped") << QVariantList{watch, sd, hd} << "720p" << "hd";
        QTest::newRow("only other qualities: none") << QVariantList{watch, sd} << "720p" << "";
        QTest::newRow("row without quality: first download link") << QVariantList{watch, noUrl, sd, hd} << "" << "sd";
        QTest::newRow("no links") << QVariantList{} << "720p" << "";
    }
    void freshLink()
    {
        QFETCH(QVariantList, links);
        QFETCH(QString, quality);
        QFETCH(QString, expected);
        // An empty string means that no link fits, and the caller then falls back to the stored
        // URL.
        QCOMPARE(Rules::freshLinkFor({{"links", links}}, quality), expected);
    }

    // Positions and durations are in seconds. At 5 s playback starts over and at 6 s it resumes,
    // so the limit lies between them. At 950 of 1000 s only 50 s are left, which is inside the
    // last minute, so it starts from 0 as well. Without a known duration there is no resume
    // either.
    void resumeRule_data()
    {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<bool>("ask");
        QTest::newRow("5 s: from the start") << qint64(5) << qint64(1000) << qint64(0) << false;
        QTest::newRow("6 s of 1000 s: resume") << qint64(6) << qint64(1000) << qint64(6) << true;
        QTest::newRow("inside the last 60 s") << qint64(950) << qint64(1000) << qint64(0) << false;
        QTest::newRow("no duration") << qint64(100) << qint64(0) << qint64(0) << false;
    }
    void resumeRule()
    {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(qint64, start);
        QFETCH(bool, ask);
        OfflineWatchRecord r;
        r.pos = pos;
        r.dur = dur;
        const auto p = Rules::resumePointOf(r);
        QCOMPARE(p.startSeconds, start);
        QCOMPARE(p.ask, ask);
    }

    // ---- pause and resume ------------------------------------------------------------------

    // Paused mid-way, resumed with the fresh link of the row's quality: the file goes on from
    // its length and ends byte-exact.
    void pauseThenResumeContinuesTheFile()
    {
        Rig rig(*fx);
        const DownloadKey key = DownloadKey::title(7);
        // The URL given here is the one the row stores. It carries "stored=1" but neither "v" nor
        // "q", so the later checks can tell it from the fresh link.
        QCOMPARE(await(rig.manager.startDownload(media("?t=7&stored=1&rate=400000"), key, {}, QStringLiteral("720p BluRay"), 0,
                                                 QStringLiteral("Seven"))),
                 StartResult::Started);
        // Waits until more than 100000 bytes are recorded, so that the pause leaves a real partial
        // file to continue from.
        QTRY_VERIFY_WITH_TIMEOUT(rig.db.getDownload(key)->value("downloaded_bytes").toLongLong() > 100000, 10000);
        rig.reload();
        rig.act([&] { rig.state.pauseResume(QStringLiteral("title:7")); });
        QCOMPARE(rig.status(key), QStringLiteral("paused"));
        QVERIFY(rig.toasts.isEmpty());
        // The row can already read "paused" while the transfer is still winding down. The length
        // is taken only once the engine has let go of the file, or it might still grow and the
        // Range check below would compare with an old number.
        QTRY_VERIFY(!rig.manager.isTransferring(key));
        const qint64 length = QFileInfo(rig.db.getDownload(key)->value("file_path").toString()).size();
        QVERIFY(length > 0);

        // Emptied again so that the link lookup and the transfers counted below belong to the
        // resume alone.
        fx->server().clearRequestLog();
        rig.reload();
        rig.act([&] { rig.state.pauseResume(QStringLiteral("title:7")); });
        QCOMPARE(rig.lastToast(), QStringLiteral("دانلود از سر گرفته شد"));
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_movie_links")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(key), QStringLiteral("completed"), 20000);
        const auto reqs = mediaRequests();
        QVERIFY(!reqs.isEmpty());
        // These two parameters come from the fresh link. The quality "720p BluRay" of the row has
        // led to the link with q=720.
        QCOMPARE(reqs.last().queryValue(QStringLiteral("v")), QStringLiteral("original"));
        QCOMPARE(reqs.last().queryValue(QStringLiteral("q")), QStringLiteral("720"));
        // The resume asks for everything from the current length on: with 150000 bytes on disk the
        // header is "bytes=150000-". A wrong offset would also break the byte comparison that
        // follows.
        QCOMPARE(reqs.last().header("Range"), QByteArray("bytes=") + QByteArray::number(length) + '-');
        QCOMPARE(readFile(rig.db.getDownload(key)->value("file_path").toString()), source());
        // The fresh link served this resume only.
        QCOMPARE(rig.db.getDownload(key)->value("download_url").toString(), media("?t=7&stored=1&rate=400000"));
    }

    // With no link of the row's quality (or none at all) the stored URL continues the file.
    void resumeFallsBackToTheStoredUrl_data()
    {
        // Title 7 has links, but none of the quality in its row; title 11 has no links to offer.
        // Both must end at the stored URL.
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("quality");
        QTest::newRow("only other qualities") << qint64(7) << QStringLiteral("999p Nowhere");
        QTest::newRow("links gone") << qint64(11) << QStringLiteral("720p");
    }
    void resumeFallsBackToTheStoredUrl()
    {
        QFETCH(qint64, id);
        QFETCH(QString, quality);
        Rig rig(*fx);
        const QByteArray src = source();
        // The partial is the true first 200000 bytes of the clip, so the transfer must ask for
        // "bytes=200000-" and append to the file to match the source.
        rig.seed(QStringLiteral("title"), id, QStringLiteral("T"), QStringLiteral("paused"), 0, quality,
                 media(QStringLiteral("?stored=%1").arg(id)), src.left(200000));
        rig.reload();
        rig.act([&] { rig.state.pauseResume(QStringLiteral("title:%1").arg(id)); });
        QCOMPARE(rig.lastToast(), QStringLiteral("دانلود از سر گرفته شد"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(DownloadKey::title(id)), QStringLiteral("completed"), 20000);
        const auto reqs = mediaRequests();
        QVERIFY(!reqs.isEmpty());
        // The marker appears only in the stored URL, so finding it in the last request proves
        // which address was used.
        QCOMPARE(reqs.last().queryValue(QStringLiteral("stored")), QString::number(id));
        QCOMPARE(reqs.last().header("Range"), QByteArray("bytes=200000-"));
        QCOMPARE(readFile(rig.db.getDownload(DownloadKey::title(id))->value("file_path").toString()), src);
    }

    // A resume the engine gives up (nothing to continue from) shows the error toast and the
    // row's real state comes back with the reload.
    void givenUpResumeShowsTheError()
    {
        Rig rig(*fx);
        // Neither source of a URL is left: title 11 has no fresh links and the row's own URL is
        // empty.
        rig.seed(QStringLiteral("title"), 11, QStringLiteral("T"), QStringLiteral("failed"), 0, QStringLiteral("720p"), QString());
        rig.reload();
        rig.act([&] { rig.state.pauseResume(QStringLiteral("title:11")); });
        QCOMPARE(rig.lastToast(), QStringLiteral("خطا در از سرگیری دانلود"));
        QCOMPARE(rig.toasts.last().first, ToastType::Error);
        QCOMPARE(rig.state.downloads().first().value("status").toString(), QStringLiteral("failed"));
    }

    // ---- bulk actions ----------------------------------------------------------------------

    void bulkWithoutTargetsChangesNothing()
    {
        Rig rig(*fx);
        // A completed row is neither running nor stopped, so it is a target for neither bulk
        // action.
        rig.seed(QStringLiteral("title"), 3, QStringLiteral("A"), QStringLiteral("completed"), 0, QStringLiteral("720p"), media({}));
        rig.reload();
        const auto before = rig.state.downloads();
        rig.act([&] { rig.state.stopAll(); });
        QCOMPARE(rig.lastToast(), QStringLiteral("دانلود در حال اجرایی وجود ندارد"));
        rig.act([&] { rig.state.startAll(); });
        QCOMPARE(rig.lastToast(), QStringLiteral("دانلود متوقفی برای شروع وجود ندارد"));
        QCOMPARE(rig.toasts.last().first, ToastType::Info);
        // Compares the whole list of rows, so a changed status, progress or order would show up.
        QCOMPARE(rig.state.downloads(), before);
        QVERIFY(mediaRequests().isEmpty());
    }

    // Unlike the resume of a single row, starting all rows asks the API for no links and continues
    // each row from its own stored URL. A paused and a failed row are seeded, as both count as
    // stopped. The action ends before the transfers do, so the completion of each is polled
    // afterwards.
    void startAllUsesTheStoredLinks()
    {
        Rig rig(*fx);
        const QByteArray src = source();
        rig.seed(QStringLiteral("title"), 3, QStringLiteral("A"), QStringLiteral("paused"), 0, QStringLiteral("720p"),
                 media(QStringLiteral("?stored=3")), src.left(1000));
        rig.seed(QStringLiteral("title"), 4, QStringLiteral("B"), QStringLiteral("failed"), 0, QStringLiteral("720p"),
                 media(QStringLiteral("?stored=4")), src.left(5000));
        rig.reload();
        rig.act([&] { rig.state.startAll(); });
        QCOMPARE(rig.lastToast(), QStringLiteral("شروع همه دانلودها"));
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_movie_links")), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(DownloadKey::title(3)), QStringLiteral("completed"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.status(DownloadKey::title(4)), QStringLiteral("completed"), 20000);
        QCOMPARE(readFile(rig.db.getDownload(DownloadKey::title(4))->value("file_path").toString()), src);
    }

    // A series start resumes paused, failed and pending episodes with fresh links and counts
    // them in Persian digits; the pause of a series with nothing running tells so.
    void seriesStartAndPause()
    {
        Rig rig(*fx);
        qint64 seriesId = 0;
        const QList<qint64> ids = episodesOfSomeSeries(seriesId);
        QCOMPARE(ids.size(), 3);
        const QStringList statuses{"paused", "failed", "pending"};
        for (int i = 0; i < 3; ++i) {
            // One episode for each status that a series start picks up. They share the series id
            // and so form a single group. The marker "stored=ep" would betray a transfer that used
            // the stored URL.
            rig.seed(QStringLiteral("episode"), ids[i], ep(QStringLiteral("دارک"), 1, i + 1), statuses[i], seriesId,
                     QStringLiteral("1080p WEB-DL"), media(QStringLiteral("?stored=ep")));
        }
        rig.reload();
        QCOMPARE(rig.state.groups().size(), 1);
        const QString key = rig.state.groups().first().key;
        // The pause comes first, while nothing runs yet; after the start there would be episodes
        // to pause and another toast.
        rig.act([&] { rig.state.pauseAllInGroup(key); });
        QCOMPARE(rig.lastToast(), QStringLiteral("دانلود در حال اجرایی از این سریال وجود ندارد"));
        rig.act([&] { rig.state.startAllInGroup(key); });
        QCOMPARE(rig.lastToast(), QStringLiteral("شروع همه‌ی قسمت‌های «دارک» (۳ قسمت)"));
        // One lookup per episode: links belong to an episode, not to the series.
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_episode_links")), 3);
        // Each episode continues from the fresh link of its own quality, not the stored one.
        auto fetched = [&](qint64 id) {
            // An episode counts as fetched once the log holds a transfer with its id and with
            // q=1080, the number from "1080p WEB-DL". The log is read anew on every poll.
            for (const auto &r : mediaRequests()) {
                if (r.queryValue(QStringLiteral("e")) == QString::number(id) && r.queryValue(QStringLiteral("q")) == QLatin1String("1080"))
                    return true;
            }
            return false;
        };
        for (const qint64 id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(fetched(id), 20000);
        // Checked only after all three episodes have been requested, so the log holds a transfer
        // for each.
        for (const auto &r : mediaRequests())
            QVERIFY2(r.queryValue(QStringLiteral("stored")).isEmpty(), "a fresh link of the episode's quality was on offer");
        // Lets the engine finish before the Rig and its folder go away at the end of the test.
        for (const qint64 id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(!rig.manager.isTransferring(DownloadKey::episode(id)), 20000);
    }

    // ---- deletion --------------------------------------------------------------------------

    void deletionDialogsAndOfflineRecords()
    {
        Rig rig(*fx);
        // Episode 40 and title 40 both get a record, because an id is unique only within its kind.
        // Deleting the episode must leave the title's record alone, which the checks further down
        // confirm.
        for (const qint64 id : {40, 41, 42})
            rig.offline.record(5, {.contentId = id, .isEpisode = true, .position = 100, .duration = 1000});
        for (const qint64 id : {40, 50})
            rig.offline.record(5, {.contentId = id, .isEpisode = false, .position = 100, .duration = 1000});
        rig.seed(QStringLiteral("episode"), 40, ep(QStringLiteral("دارک"), 2, 3), QStringLiteral("completed"), 9, "", media({}));
        rig.seed(QStringLiteral("title"), 50, QStringLiteral("اینسپشن"), QStringLiteral("completed"), 0, "", media({}));
        // An episode whose stored title lost its numbers: its kind still says episode.
        rig.seed(QStringLiteral("episode"), 41, QStringLiteral("قسمت ویژه"), QStringLiteral("completed"), 9, "", media({}));
        rig.reload();

        // This only opens the dialog; nothing is deleted until answerDialog(true). The text is put
        // together from the stored title, with season 2 and episode 3 turned into Persian digits.
        rig.state.deleteRow(QStringLiteral("episode:40"));
        QCOMPARE(rig.state.dialog().value("title").toString(), QStringLiteral("حذف دانلود"));
        QCOMPARE(rig.state.dialog().value("text").toString(), QStringLiteral("مطمئنی می‌خوای «فصل ۲ قسمت ۳ از دارک» رو حذف کنی؟"));
        QCOMPARE(rig.state.dialog().value("keepLabel").toString(), QStringLiteral("نه، پشیمون شدم"));
        QCOMPARE(rig.state.dialog().value("confirmLabel").toString(), QStringLiteral("آره، حذفش کن"));
        // A refusal (or a tap outside) changes nothing.
        rig.state.answerDialog(false);
        QVERIFY(rig.state.dialog().isEmpty());
        QCOMPARE(rig.state.downloads().size(), 3);
        QVERIFY(rig.offline.get(5, 40, true));

        // The request and the answer run inside one act(), which then waits for the deletion that
        // the answer sets off.
        rig.act([&] {
            rig.state.deleteRow(QStringLiteral("episode:40"));
            rig.state.answerDialog(true);
        });
        QCOMPARE(rig.lastToast(), QStringLiteral("دانلود حذف شد"));
        QVERIFY(!rig.offline.get(5, 40, true));
        QVERIFY(rig.offline.get(5, 40, false));

        rig.state.deleteRow(QStringLiteral("title:50"));
        QCOMPARE(rig.state.dialog().value("text").toString(), QStringLiteral("مطمئنی می‌خوای «اینسپشن» رو حذف کنی؟"));
        rig.act([&] { rig.state.answerDialog(true); });
        QVERIFY(!rig.offline.get(5, 50, false));

        // The title of this row has no season or episode numbers to read, so the record can be
        // found only through the row's kind.
        rig.act([&] {
            rig.state.deleteRow(QStringLiteral("episode:41"));
            rig.state.answerDialog(true);
        });
        QVERIFY(!rig.offline.get(5, 41, true));
        QVERIFY(rig.offline.get(5, 40, false));
        QVERIFY(rig.state.downloads().isEmpty());
        // The files go together with their rows, including the empty ones seeded here.
        QVERIFY(QDir(rig.films()).entryList(QDir::Files).isEmpty());
    }

    // Episodes 61 to 63 get a row and a record each. Title 61 has a record of its own that shares
    // an id with the first episode and must outlive the series.
    void deleteSeriesRemovesEveryEpisodeRecord()
    {
        Rig rig(*fx);
        for (int i = 1; i <= 3; ++i) {
            rig.offline.record(5, {.contentId = 60 + i, .isEpisode = true, .position = 100, .duration = 1000});
            rig.seed(QStringLiteral("episode"), 60 + i, ep(QStringLiteral("دارک"), 1, i), QStringLiteral("completed"), 9, "", media({}));
        }
        rig.offline.record(5, {.contentId = 61, .isEpisode = false, .position = 100, .duration = 1000});
        rig.reload();
        const QString key = rig.state.groups().first().key;
        rig.state.deleteGroup(key);
        QCOMPARE(rig.state.dialog().value("title").toString(), QStringLiteral("حذف کل سریال"));
        QCOMPARE(rig.state.dialog().value("text").toString(),
                 QStringLiteral("مطمئنی می‌خوای «دارک» و همه‌ی ۳ قسمتِ دانلودشده‌ش رو حذف کنی؟"));
        rig.act([&] { rig.state.answerDialog(true); });
        QCOMPARE(rig.lastToast(), QStringLiteral("همه‌ی قسمت‌های «دارک» حذف شد"));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(!rig.offline.get(5, 60 + i, true));
        QVERIFY(rig.offline.get(5, 61, false));
    }

    // Clear-all deletes what was listed when the user confirmed, even after a reload.
    void clearAllRemovesTheRowsListedAtConfirmation()
    {
        Rig rig(*fx);
        rig.seed(QStringLiteral("title"), 70, QStringLiteral("A"), QStringLiteral("completed"), 0, "", media({}));
        rig.seed(QStringLiteral("episode"), 71, ep(QStringLiteral("دارک"), 1, 1), QStringLiteral("paused"), 9, "", media({}));
        rig.offline.record(5, {.contentId = 70, .isEpisode = false, .position = 100, .duration = 1000});
        rig.offline.record(5, {.contentId = 71, .isEpisode = true, .position = 100, .duration = 1000});
        rig.reload();
        rig.state.clearAll();
        QCOMPARE(rig.state.dialog().value("text").toString(), QStringLiteral("همه دانلودها از حافظه دستگاه حذف می‌شوند. مطمئنی؟"));
        QCOMPARE(rig.state.dialog().value("confirmLabel").toString(), QStringLiteral("حذف همه"));
        // The reload is started right after the answer, while the deletion may still be under way.
        // The rows to delete are settled at the answer, so a list replaced in between changes
        // nothing.
        rig.act([&] {
            rig.state.answerDialog(true);
            rig.reload();
        });
        QCOMPARE(rig.lastToast(), QStringLiteral("همه دانلودها حذف شد"));
        QVERIFY(rig.db.getAllDownloads().isEmpty());
        QVERIFY(!rig.offline.get(5, 70, false));
        QVERIFY(!rig.offline.get(5, 71, true));
    }

    // ---- folder ----------------------------------------------------------------------------

    void folderToasts_data()
    {
        // An empty string stands for an absent value: no folder set before, or a sheet closed
        // without a choice. Picking the same folder again is confirmed with its own message, a
        // first or different folder is reported as a change, and a cancelled sheet shows no toast.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("toast");
        QTest::newRow("same folder") << "/d/films" << "/d/films" << QStringLiteral("محل ذخیره دانلودها ثبت شد");
        QTest::newRow("other folder") << "/d/films" << "/e/new" << QStringLiteral("محل ذخیره دانلودها تغییر کرد");
        QTest::newRow("none before") << "" << "/e/new" << QStringLiteral("محل ذخیره دانلودها تغییر کرد");
        QTest::newRow("cancelled") << "/d/films" << "" << QString();
    }
    void folderToasts()
    {
        QFETCH(QString, before);
        QFETCH(QString, chosen);
        QFETCH(QString, toast);
        Rig rig(*fx);
        // Replaces the folder that the Rig's constructor has set; an empty optional removes the
        // key altogether.
        rig.setFolder(before.isEmpty() ? std::nullopt : std::optional<QString>(before));
        rig.sheetAnswer = chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
        rig.act([&] { rig.state.changeDownloadLocation(); });
        QCOMPARE(rig.lastToast(), toast);
    }

    // ---- offline playback ------------------------------------------------------------------

    void playerArguments()
    {
        Rig rig(*fx);
        // The series has id 9, the series id of the episode seeded below, so the player can take
        // its backdrop from the home data.
        rig.home = {{titled(9, QStringLiteral("دارک"), true, QStringLiteral("http://img/dark.jpg"))}};
        // 6 seconds is the smallest position that resumes. It reaches the player as a
        // start_position of 6000, because the argument is in milliseconds while the record is in
        // seconds.
        rig.offline.record(5, {.contentId = 80, .isEpisode = true, .position = 6, .duration = 1000});
        rig.seed(QStringLiteral("episode"), 80, ep(QStringLiteral("دارک"), 2, 4), QStringLiteral("completed"), 9,
                 QStringLiteral("1080p"), media({}));
        rig.seed(QStringLiteral("title"), 81, QStringLiteral("اینسپشن"), QStringLiteral("completed"), 0, QString(), media({}));
        rig.reload();

        rig.act([&] { rig.state.playOffline(QStringLiteral("episode:80")); });
        QCOMPARE(rig.nav.routeStack().last(), QStringLiteral("/player"));
        QVariantMap a = rig.nav.routeStackArgs().last().toMap();
        const Movie m = a.value("movie").value<Movie>();
        // The movie handed to the player is a blend: the id is the episode's, the title and
        // backdrop are the series', and the video address is the local file.
        QCOMPARE(m.id, 80);
        QCOMPARE(m.title, QStringLiteral("دارک"));
        QVERIFY(m.isSeries);
        QCOMPARE(m.backdropUrl, QStringLiteral("http://img/dark.jpg"));
        QVERIFY(m.videoUrl.endsWith(QLatin1String("nivra_80_episode.mp4")));
        const QVariantMap expected{{"episode_id", 80}, {"season_number", 2}, {"episode_number", 4}, {"start_position", 6000},
                                   {"quality", "1080p"}, {"offline", true}, {"offline_series_id", 9},
                                   {"offline_series_title", QStringLiteral("دارک")},
                                   {"offline_row_title", ep(QStringLiteral("دارک"), 2, 4)}, {"offline_ask_resume", true}};
        // The movie was checked field by field above and has no useful string form, so it is taken
        // out before the rest is compared.
        a.remove("movie");
        QCOMPARE(a.keys(), expected.keys());
        // Both maps keep their keys sorted, so the key lists above match whatever the insertion
        // order. Comparing the values as strings keeps a 32-bit and a 64-bit number of equal value
        // from counting as different.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(a.value(it.key()).toString(), it.value().toString());

        // A movie missing from the home data, played while signed out.
        rig.user.reset();
        // The record belongs to user 5 and would resume at 300 s, but with nobody signed in it is
        // not consulted: playback starts at 0 and doesn't ask.
        rig.offline.record(5, {.contentId = 81, .isEpisode = false, .position = 300, .duration = 1000});
        rig.act([&] { rig.state.playOffline(QStringLiteral("title:81")); });
        a = rig.nav.routeStackArgs().last().toMap();
        QVERIFY(a.value("movie").value<Movie>().backdropUrl.isEmpty());
        QVERIFY(!a.value("movie").value<Movie>().isSeries);
        // For a title these keys must be absent, not merely empty.
        for (const char *key : {"episode_id", "season_number", "episode_number"})
            QVERIFY(!a.contains(key));
        QCOMPARE(a.value("start_position").toLongLong(), 0);
        QCOMPARE(a.value("offline_ask_resume").toBool(), false);
        QCOMPARE(a.value("offline_series_title").toString(), QString());
    }

    // The row reads "completed" but has no file path, so the action ends with a toast and leaves
    // the navigation untouched.
    void rowWithoutFileOpensNothing()
    {
        Rig rig(*fx);
        rig.seed(QStringLiteral("title"), 82, QStringLiteral("A"), QStringLiteral("completed"), 0, "", media({}), {}, false);
        rig.reload();
        rig.act([&] { rig.state.playOffline(QStringLiteral("title:82")); });
        QCOMPARE(rig.lastToast(), QStringLiteral("فایل دانلود شده پیدا نشد"));
        QVERIFY(rig.nav.routeStack().isEmpty());
    }

    // ---- title page ------------------------------------------------------------------------

    void openTitlePage()
    {
        Rig rig(*fx);
        // Each row seeded below takes a different way to a page: 90 by its series id in the home
        // data, 91 with a series id the home data lacks, 92 by name alone, 81 as a single title,
        // and 93 has neither an id nor a known name.
        rig.home = {{titled(9, QStringLiteral("دارک"), true)},
                    {titled(81, QStringLiteral("اینسپشن"), false)},
                    {titled(33, QStringLiteral("خانه‌ی  Kaghazi"), true)}};
        rig.seed(QStringLiteral("episode"), 90, ep(QStringLiteral("دارک"), 1, 1), QStringLiteral("completed"), 9, "", media({}));
        rig.seed(QStringLiteral("episode"), 91, ep(QStringLiteral("گمشده"), 1, 1), QStringLiteral("completed"), 44, "", media({}));
        rig.seed(QStringLiteral("episode"), 92, ep(QStringLiteral("خانهی kaghazi"), 1, 1), QStringLiteral("completed"), 0, "", media({}));
        rig.seed(QStringLiteral("title"), 81, QStringLiteral("اینسپشن"), QStringLiteral("completed"), 0, "", media({}));
        rig.seed(QStringLiteral("episode"), 93, ep(QStringLiteral("ناپیدا در هیچ جا"), 1, 1), QStringLiteral("completed"), 0, "", media({}));
        rig.reload();
        // Opens the page of the group with this title and returns the Movie given to the route. If
        // the route stack hasn't grown, no page was opened and the result is empty. The route's
        // argument here is the Movie itself, not a map as for the player.
        auto open = [&](const QString &seriesTitle) -> std::optional<Movie> {
            const int before = int(rig.nav.routeStack().size());
            for (const DownloadGroup &g : rig.state.groups()) {
                if (g.title == seriesTitle)
                    await(rig.state.openTitlePage(g));
            }
            if (rig.nav.routeStack().size() == before)
                return std::nullopt;
            return rig.nav.routeStackArgs().last().value<Movie>();
        };
        QCOMPARE(open(QStringLiteral("دارک"))->id, 9);                      // the home data's record
        const auto stub = open(QStringLiteral("گمشده"));                     // a stub with the series id
        QCOMPARE(stub->id, 44);
        QCOMPARE(stub->title, QStringLiteral("گمشده"));
        QVERIFY(stub->isSeries);
        QCOMPARE(open(QStringLiteral("اینسپشن"))->id, 81);
        QCOMPARE(open(QStringLiteral("خانهی kaghazi"))->id, 33);           // by name, no ids
        QVERIFY(!open(QStringLiteral("ناپیدا در هیچ جا")));
        QCOMPARE(rig.lastToast(), QStringLiteral("صفحه‌ی این سریال فعلاً در دسترس نیست"));
    }

    // Names are compared after the zero-width non-joiner is dropped, runs of spaces are reduced to
    // one, the ends are trimmed and case is ignored: "Dark  Side" and " dark side " both become
    // the same name. The whole name has to match, so "Dark" doesn't find "Darker".
    void nameMatching_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("matches");
        QTest::newRow("zwnj in the home data") << QStringLiteral("خانهی ما") << QStringLiteral("خانه\u200Cی ما") << true;
        QTest::newRow("zwnj in the download") << QStringLiteral("خانه\u200Cی ما") << QStringLiteral("خانهی ما") << true;
        QTest::newRow("spacing and case") << QStringLiteral("Dark  Side") << QStringLiteral(" dark side ") << true;
        QTest::newRow("other name") << QStringLiteral("Dark") << QStringLiteral("Darker") << false;
    }
    void nameMatching()
    {
        QFETCH(QString, stored);
        QFETCH(QString, home);
        QFETCH(bool, matches);
        QCOMPARE(Rules::findByName({{titled(1, home, true)}}, stored).has_value(), matches);
    }

    // The server search: a name match first, else the only series among the results.
    void searchResultRule()
    {
        // Nothing is called "beta", so the first pick falls to Alpha, the only series. With Gamma
        // added there are two series and no way to choose, so the result is empty. "OTHER" still
        // finds the first entry, since a name match ignores case and doesn't require a series.
        QList<Movie> results{titled(1, QStringLiteral("Other"), false), titled(2, QStringLiteral("Alpha"), true)};
        QCOMPARE(Rules::pickSearchResult(results, QStringLiteral("beta"))->id, 2);
        results.append(titled(3, QStringLiteral("Gamma"), true));
        QVERIFY(!Rules::pickSearchResult(results, QStringLiteral("beta")));
        QCOMPARE(Rules::pickSearchResult(results, QStringLiteral("OTHER"))->id, 1);
    }
};

// Provides main() with the application object whose event loop the waits above depend on. The
// include below it is needed because the Q_OBJECT class is defined in a source file, so its
// generated code has to be compiled here.
QTEST_MAIN(TestDownloadActions)
#include "test_download_actions.moc"
