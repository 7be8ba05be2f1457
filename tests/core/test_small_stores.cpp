/*
 * Checks the stores that keep reel edits, reel watch time and player settings in Preferences, the
 * timed cache of profile counts, and the text helpers for Persian digits, runtimes and download
 * titles. The Preferences tests seed or read the raw keys beside the store's own methods, so the
 * stored form is pinned as well as the behaviour. They expect a new Preferences to start empty.
 * The profile tests put a fake source and a fake clock behind the cache and judge it by the number
 * of calls and the counts it returns. The text helpers are plain functions, tested with tables.
 */
#include "data/download/downloaded_media.h"
#include "data/playback/player_prefs.h"
#include "data/stores/profile_stats_cache.h"
#include "features/reels/domain/reel_stores.h"
#include "foundation/persian_utils.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace nivra::test;

namespace {


// A count source whose answers the test sets; counts its calls.
struct FakeCounts
{
    // Goes up by one per number asked for, so one full preload adds 4.
    int calls = 0;
    // All different, so a count stored under the wrong name shows up.
    qint64 followers = 3, following = 4, reels = 5, playlists = 6;
    // Breaks the followers request only; the other three still answer, which makes a partly failed
    // preload.
    bool failFollowers = false;
    // When set, the requests wait for this clock's timer before answering.
    FakeClock *slowClock = nullptr;

    // The returned functions keep a pointer to this object, so it has to outlive the cache that
    // uses them. The tests declare it before the cache for that reason.
    ProfileStatsCache::Source source()
    {
        // Takes the field as a member pointer and reads it when the request answers. A test can
        // therefore change a number between two preloads without setting the source again.
        auto make = [this](qint64 FakeCounts::*field, bool isFollowers) {
            // The captures live in the function object, not in the coroutine, so that object has
            // to stay alive while a request waits on the clock.
            return [this, field, isFollowers](qint64) -> QCoro::Task<qint64> {
                // Counted before the wait and before the failure, so requests that are still open
                // or that fail are in the number too.
                ++calls;
                if (slowClock)
                    co_await slowClock->sleep(1000);
                // Thrown inside the coroutine, so it reaches the cache when the task is awaited,
                // the way a failed network request would.
                if (isFollowers && failFollowers)
                    throw std::runtime_error("QNetworkReply::TimeoutError");
                co_return this->*field;
            };
        };
        return {make(&FakeCounts::followers, true), make(&FakeCounts::following, false), make(&FakeCounts::reels, false),
                make(&FakeCounts::playlists, false)};
    }
};

} // namespace

class TestSmallStores : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reelEditsOverlay()
    {
        Preferences prefs;
        ReelEditStore store(&prefs);
        // One reel to edit, one to leave alone, and one without an id, which no edit can match and
        // which has to pass through unchanged.
        const QList<QJsonObject> reels{
            QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("caption"), QStringLiteral("old")}},
            QJsonObject{{QStringLiteral("id"), 8}, {QStringLiteral("caption"), QStringLiteral("keep")}},
            QJsonObject{{QStringLiteral("caption"), QStringLiteral("no id")}},
        };
        QCOMPARE(store.overlayList(reels), reels); // no edits: the list as given

        // The edit is keyed by the text "7" while the reel has the number 7; the overlay has to
        // match the two.
        store.applyEdit(QStringLiteral("7"), QStringLiteral("کپشن تازه"), QStringLiteral("/covers/7.jpg"), 452, QStringLiteral("فیلم"));
        const QList<QJsonObject> out = store.overlayList(reels);
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(0).value(QStringLiteral("caption")).toString(), QStringLiteral("کپشن تازه"));
        QCOMPARE(out.at(0).value(QStringLiteral("movie_id")).toInteger(), 452);
        QCOMPARE(out.at(0).value(QStringLiteral("movie_title")).toString(), QStringLiteral("فیلم"));
        // The new cover goes into a field of its own and does not replace one of the server's.
        QCOMPARE(out.at(0).value(QStringLiteral("_cover_override")).toString(), QStringLiteral("/covers/7.jpg"));
        QCOMPARE(out.at(1), reels.at(1));
        QCOMPARE(out.at(2), reels.at(2));
        QCOMPARE(reels.at(0).value(QStringLiteral("caption")).toString(), QStringLiteral("old")); // input untouched

        // An edit without a cover keeps the earlier cover.
        store.applyEdit(QStringLiteral("7"), QStringLiteral("دوباره"), std::nullopt, 0, QString());
        // Read from the stored form, because the cover has to survive a restart and not just stay
        // in memory.
        QCOMPARE(storedObject(prefs, "nivra_reel_edits").value(QStringLiteral("7")).toObject().value(QStringLiteral("cover_path")).toString(),
                 QStringLiteral("/covers/7.jpg"));

        // Ids that name no reel are refused. Stored, they would remain as entries that no reel
        // ever clears; the size below stays at 1, the edit of reel 7.
        for (const auto &bad : {QString(), QStringLiteral("0"), QStringLiteral("null")})
            store.applyEdit(bad, QStringLiteral("x"), std::nullopt, 1, QString());
        QCOMPARE(storedObject(prefs, "nivra_reel_edits").size(), 1);

        // Clearing removes the whole entry, so the server's own caption and movie show again and
        // no empty shell is left in the preferences.
        store.clearEdit(QStringLiteral("7"));
        QCOMPARE(store.overlayList(reels), reels);
        QVERIFY(storedObject(prefs, "nivra_reel_edits").isEmpty());
    }

    void reelEditsJoinStoredAndNewEdits()
    {
        // Stored edits from an earlier run, one of them broken: an edit made before anything
        // was overlaid neither loses nor is lost by them.
        Preferences prefs;
        prefs.setString(QStringLiteral("nivra_reel_edits"),
                        QStringLiteral(R"({"3":{"caption":"از قبل","movie_id":9,"movie_title":"t"},"4":"broken"})"));
        ReelEditStore store(&prefs);
        // Has to stand before the call that first reads the stored edits. The test also fails if
        // the warning never comes, so this line proves that the broken entry is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("reel \"4\"")));
        // The first call on the store is a write. It has to load the stored edits first; saving
        // just the new one would erase the edit of reel 3.
        store.applyEdit(QStringLiteral("5"), QStringLiteral("تازه"), std::nullopt, 0, QString());
        // One reel has its id as text, the other as a number, and both have to find their edit.
        const QList<QJsonObject> out = store.overlayList({QJsonObject{{QStringLiteral("id"), QStringLiteral("3")}},
                                                          QJsonObject{{QStringLiteral("id"), 5}}});
        QCOMPARE(out.at(0).value(QStringLiteral("caption")).toString(), QStringLiteral("از قبل"));
        QCOMPARE(out.at(1).value(QStringLiteral("caption")).toString(), QStringLiteral("تازه"));
        const QJsonObject s = storedObject(prefs, "nivra_reel_edits");
        QVERIFY(s.contains(QStringLiteral("3")));
        QVERIFY(s.contains(QStringLiteral("5")));
    }

    void reelWatchTime_data()
    {
        QTest::addColumn<qint64>("reel");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("total");
        QTest::addColumn<qint64>("views");
        // The cap is for one call, not for the total of a reel. Each accepted call also counts as
        // one view.
        QTest::newRow("capped at 180") << qint64(7) << 300.0 << 180.0 << qint64(1);
        QTest::newRow("fraction") << qint64(7) << 12.5 << 12.5 << qint64(1);
        QTest::newRow("zero seconds") << qint64(7) << 0.0 << 0.0 << qint64(0);
        QTest::newRow("reel 0") << qint64(0) << 30.0 << 0.0 << qint64(0);
    }
    // A refused call (no seconds, or reel 0) leaves the key absent, not present with an empty
    // object. For accepted ones the stored "t" and "v" have to agree with totals().
    void reelWatchTime()
    {
        QFETCH(qint64, reel);
        QFETCH(double, seconds);
        QFETCH(double, total);
        QFETCH(qint64, views);
        Preferences prefs;
        ReelWatchTimeStore store(&prefs);
        store.init();
        store.addSeconds(reel, seconds);
        QCOMPARE(store.totals(reel), std::make_pair(total, views));
        if (views > 0) {
            const QJsonObject o = storedObject(prefs, "reel_watch_time_v1").value(QString::number(reel)).toObject();
            QCOMPARE(o.value(QStringLiteral("t")).toDouble(), total);
            QCOMPARE(o.value(QStringLiteral("v")).toInteger(), views);
        } else {
            QVERIFY(!prefs.contains(QStringLiteral("reel_watch_time_v1")));
        }
    }

    void reelViewsBeyond64Bits_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("views");
        const qint64 top = std::numeric_limits<qint64>::max();
        QTest::newRow("in range") << "41" << qint64(42);
        // 1e19 lies above the qint64 top of about 9.22e18. Such a count is taken as 0 and not as
        // the top, so the new view makes it 1.
        QTest::newRow("1e19 reads as none") << "1e19" << qint64(1);
        QTest::newRow("-1e19 reads as none") << "-1e19" << qint64(1);
        // These digits parse to exactly 2^63, the smallest double above the range, where a check
        // against kMax converted to double would fail.
        QTest::newRow("2^63 reads as none") << "9.2233720368547758e18" << qint64(1);
        // Written as text so that the digits arrive exactly. Adding one reaches the top, and the
        // next row shows that the top holds.
        QTest::newRow("one below the top") << "\"9223372036854775806\"" << top;
        QTest::newRow("the top stays") << "\"9223372036854775807\"" << top;
    }
    void reelViewsBeyond64Bits()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, views);
        Preferences prefs;
        // The value is put in without quotes, so the text rows bring their own.
        prefs.setString(QStringLiteral("reel_watch_time_v1"), QStringLiteral(R"({"7":{"t":10,"v":%1}})").arg(stored));
        ReelWatchTimeStore store(&prefs);
        store.init();
        store.addSeconds(7, 5);
        const QJsonObject o = storedObject(prefs, "reel_watch_time_v1").value(QStringLiteral("7")).toObject();
        // An unusable view count does not spoil the seconds beside it: 10 + 5 = 15 in each row.
        QCOMPARE(o.value(QStringLiteral("t")).toDouble(), 15.0);
        QCOMPARE(o.value(QStringLiteral("v")).toInteger(), views);
    }

    void reelEditMovieIdBeyond64BitsIsDropped()
    {
        Preferences prefs;
        prefs.setString(QStringLiteral("nivra_reel_edits"),
                        QStringLiteral(R"({"3":{"caption":"c","movie_id":1e19},"4":{"caption":"d","movie_id":9}})"));
        ReelEditStore store(&prefs);
        // The edit of reel 3 has a usable caption and an unusable movie id. Only the bad field is
        // dropped, so the caption is laid over while the movie id comes from the reel.
        const QList<QJsonObject> out = store.overlayList({QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("movie_id"), 1}},
                                                          QJsonObject{{QStringLiteral("id"), 4}}});
        QCOMPARE(out.at(0).value(QStringLiteral("caption")).toString(), QStringLiteral("c"));
        QCOMPARE(out.at(0).value(QStringLiteral("movie_id")).toInteger(), 1); // the reel's own id stays
        QCOMPARE(out.at(1).value(QStringLiteral("movie_id")).toInteger(), 9);
    }

    void reelWatchTimeBeforeInitKeepsStoredTotals()
    {
        Preferences prefs;
        prefs.setString(QStringLiteral("reel_watch_time_v1"), QStringLiteral(R"({"7":{"t":100,"v":2},"8":{"t":5,"v":1}})"));
        ReelWatchTimeStore store(&prefs);
        // Without init() the store has to read the saved totals before it adds. Reel 7 goes from
        // 100 over 120 to 130 seconds and from 2 to 4 views, and reel 8 has to survive the write.
        store.addSeconds(7, 20); // the viewer may save before the feed read the totals
        store.addSeconds(7, 10);
        const QJsonObject s = storedObject(prefs, "reel_watch_time_v1");
        QCOMPARE(s.value(QStringLiteral("7")).toObject().value(QStringLiteral("t")).toDouble(), 130.0);
        QCOMPARE(s.value(QStringLiteral("7")).toObject().value(QStringLiteral("v")).toInteger(), 4);
        QCOMPARE(s.value(QStringLiteral("8")).toObject().value(QStringLiteral("v")).toInteger(), 1);
        // A late init() has to give the same totals: it may neither add the stored numbers a
        // second time nor fall back to the old ones.
        store.init();
        QCOMPARE(store.totals(7), std::make_pair(130.0, qint64(4)));
    }

    void profileStatsPreloadOnceWhileFresh()
    {
        FakeClock clock;
        FakeCounts counts;
        ProfileStatsCache cache(&clock);
        cache.setSource(counts.source());
        await(cache.preload(17));
        QCOMPARE(counts.calls, 4);
        QCOMPARE(cache.counts(17).followers, 3);
        QCOMPARE(cache.counts(17).playlists, 6);
        QVERIFY(cache.isFresh());

        // Nine minutes are still fresh. One more makes exactly ten, and the counts are stale at
        // that point, not a moment later.
        clock.advance(9 * 60 * 1000);
        await(cache.preload(17));
        QCOMPARE(counts.calls, 4); // fresh: not asked again
        clock.advance(60 * 1000);
        QVERIFY(!cache.isFresh());
        // Changed only now, so the 10 below can come from nowhere but the second fetch.
        counts.followers = 10;
        await(cache.preload(17));
        QCOMPARE(counts.calls, 8);
        QCOMPARE(cache.counts(17).followers, 10);
    }

    void profileStatsFailureKeepsPreviousCount()
    {
        FakeClock clock;
        FakeCounts counts;
        ProfileStatsCache cache(&clock);
        cache.setSource(counts.source());
        await(cache.preload(17));
        clock.advance(11 * 60 * 1000);

        // The counts are stale by now, so the preload asks again. One request fails and another
        // brings a new number, and each field is settled by itself.
        counts.failFollowers = true;
        counts.following = 40;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ProfileStatsCache")));
        await(cache.preload(17));
        QCOMPARE(cache.counts(17).followers, 3); // not 0
        QCOMPARE(cache.counts(17).following, 40);
        QVERIFY(!cache.isFresh()); // so the next preload asks again
        QVERIFY(!cache.isLoading());

        // A first fetch that fails leaves that count unknown rather than 0.
        ProfileStatsCache other(&clock);
        // failFollowers is still set, so this cache never had a followers count to keep.
        other.setSource(counts.source());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ProfileStatsCache")));
        await(other.preload(17));
        QVERIFY(!other.counts(17).followers.has_value());
    }

    void profileStatsBelongToOneUser()
    {
        FakeClock clock;
        FakeCounts counts;
        ProfileStatsCache cache(&clock);
        cache.setSource(counts.source());
        await(cache.preload(17));
        QVERIFY(!cache.counts(9).followers); // never another user's numbers

        // Signing out drops the freshness along with the counts. The clock does not move before
        // the next preload, so if the old freshness stayed, the new user would be taken as already
        // fetched.
        cache.clear(); // sign-out
        QVERIFY(!cache.counts(17).followers);
        QVERIFY(!cache.isFresh());
        counts.followers = 1;
        await(cache.preload(9)); // the next user is fetched at once
        QCOMPARE(counts.calls, 8);
        QCOMPARE(cache.counts(9).followers, 1);

        // update() for the signed-in user renews the freshness.
        clock.advance(11 * 60 * 1000);
        // Only reels is set. The fields left empty mean "no news" and do not erase anything, so
        // followers stays 1.
        ProfileStatsCache::Counts reels;
        reels.reels = 12;
        cache.update(9, reels);
        QVERIFY(cache.isFresh());
        QCOMPARE(cache.counts(9).reels, 12);
        QCOMPARE(cache.counts(9).followers, 1);
    }

    void profileStatsSignOutDuringFetch()
    {
        FakeClock clock;
        FakeCounts counts;
        // Holds all four requests for 1000 ms of fake time, which leaves a window for signing out.
        counts.slowClock = &clock;
        ProfileStatsCache cache(&clock);
        cache.setSource(counts.source());
        auto running = cache.preload(17);
        QVERIFY(cache.isLoading());
        // The returned task is dropped on purpose. The call count below stays at 4 because a
        // preload that is already running is not doubled.
        cache.preload(17); // while one runs: nothing more
        QCOMPARE(counts.calls, 4);
        // Clears before the clock moves, so the requests answer after the sign-out. Awaiting the
        // first task then makes sure the late answers have been handled before the counts are
        // checked.
        cache.clear();
        clock.advance(1000);
        await(std::move(running));
        QVERIFY(!cache.counts(17).followers); // the late answer is dropped
        QVERIFY(!cache.isLoading());
    }

    void playerPrefs_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("storedVolume");
        QTest::addColumn<double>("brightness");
        QTest::addColumn<double>("storedBrightness");
        // Volume runs from 0 to 100 and brightness from 0 to 1; values outside are moved to the
        // nearer end and not refused.
        QTest::newRow("in range") << 40.0 << 40.0 << 0.5 << 0.5;
        QTest::newRow("above") << 150.0 << 100.0 << 1.7 << 1.0;
        QTest::newRow("below") << -3.0 << 0.0 << -0.2 << 0.0;
    }
    void playerPrefs()
    {
        QFETCH(double, volume);
        QFETCH(double, storedVolume);
        QFETCH(double, brightness);
        QFETCH(double, storedBrightness);
        Preferences prefs;
        PlayerPrefs p(&prefs);
        // A setting never saved is none, so the caller can pick its own default and tell "not set"
        // from 0 or false.
        QVERIFY(!p.volume() && !p.brightness() && !p.muted());
        p.setVolume(volume);
        p.setBrightness(brightness);
        p.setMuted(true);
        // Read past PlayerPrefs, which shows that the value was limited on writing and not just on
        // reading.
        QCOMPARE(prefs.getDouble(QStringLiteral("player_volume")), storedVolume);
        QCOMPARE(p.volume(), storedVolume);
        QCOMPARE(p.brightness(), storedBrightness);
        QCOMPARE(p.muted(), true);
    }

    void playerPrefsClampStoredValues()
    {
        Preferences prefs;
        // Written past the setter, so only the limit on reading can bring 150 down to 100.
        prefs.setDouble(QStringLiteral("player_volume"), 150);
        // A number stored as text is the wrong type here. It is not converted: the getter warns,
        // naming the key, and returns none even though "0.5" would parse.
        prefs.setString(QStringLiteral("player_brightness"), QStringLiteral("0.5"));
        PlayerPrefs p(&prefs);
        QCOMPARE(p.volume(), 100.0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("player_brightness")));
        QVERIFY(!p.brightness());
    }

    void faDigits_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("mixed") << QStringLiteral("Ep 01-4, (S2)!") << QStringLiteral("Ep ۰۱-۴, (S۲)!");
        QTest::newRow("persian text") << QStringLiteral("قسمت 12 از 30") << QStringLiteral("قسمت ۱۲ از ۳۰");
        // The emoji takes two UTF-16 units; both have to come through unchanged beside the
        // replaced digit.
        QTest::newRow("outside the basic plane") << QStringLiteral("😀9") << QStringLiteral("😀۹");
        // Only ASCII digits are replaced. Arabic-Indic digits look close to the Persian ones but
        // are other characters, and they stay.
        QTest::newRow("arabic-indic untouched") << QStringLiteral("٣") << QStringLiteral("٣");
    }
    void faDigits()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(PersianUtils::toFaDigits(in), out);
    }

    void runtimes_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("۰ دقیقه");
        // Negative minutes are treated as 0, so no minus sign gets into the text.
        QTest::newRow("negative") << qint64(-5) << QStringLiteral("۰ دقیقه");
        QTest::newRow("45") << qint64(45) << QStringLiteral("۴۵ دقیقه");
        // Full hours leave out the minutes part; 135 is 2 * 60 + 15 and shows both.
        QTest::newRow("120") << qint64(120) << QStringLiteral("۲ ساعت");
        QTest::newRow("135") << qint64(135) << QStringLiteral("۲ ساعت و ۱۵ دقیقه");
    }
    void runtimes()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(PersianUtils::formatRuntime(minutes), text);
    }

    void remaining()
    {
        // The expected text has a zero-width non-joiner inside the last word. It is written as an
        // escape because it cannot be seen, and the comparison fails without it.
        QCOMPARE(PersianUtils::formatRemaining(12), QStringLiteral("۱۲ دقیقه باقی\u200Cمانده"));
    }

    void episodeTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("episode");
        QTest::newRow("latin digits") << QStringLiteral("Dark فصل 2 قسمت 10") << true << QStringLiteral("Dark") << 2 << 10;
        // What follows the episode number, here the quality, is ignored and does not get into the
        // series title.
        QTest::newRow("persian digits") << QStringLiteral("شهرزاد فصل ۳ قسمت ۱۲ - 720p") << true << QStringLiteral("شهرزاد") << 3 << 12;
        // Takes the third kind of digits and the doubled space, which has to be trimmed from the
        // end of the series title.
        QTest::newRow("arabic-indic digits") << QStringLiteral("مسلسل  فصل ٢ قسمت ٥") << true << QStringLiteral("مسلسل") << 2 << 5;
        // The season word and the episode word are both needed; with one of them missing the title
        // counts as no episode at all.
        QTest::newRow("no season word") << QStringLiteral("Dark قسمت 10") << false << QString() << 0 << 0;
        QTest::newRow("movie") << QStringLiteral("Inception 1080p") << false << QString() << 0 << 0;
    }
    void episodeTitles()
    {
        QFETCH(QString, title);
        QFETCH(bool, parses);
        QFETCH(QString, series);
        QFETCH(int, season);
        QFETCH(int, episode);
        const auto p = DownloadedMedia::parseDownloadEpisodeTitle(title);
        // Compared first, so the fields are read only when there is a result.
        QCOMPARE(p.has_value(), parses);
        if (p) {
            QCOMPARE(p->seriesTitle, series);
            QCOMPARE(p->seasonNumber, season);
            QCOMPARE(p->episodeNumber, episode);
        }
    }

    void completedEpisodes()
    {
        // Leaves series_id out when none is given, which stands for a download whose series is not
        // known, and is not the same as an id of 0.
        auto row = [](qint64 id, const QString &title, const QString &status, QVariant seriesId = {}) {
            QVariantMap m{{QStringLiteral("movie_id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("status"), status}};
            if (seriesId.isValid())
                m.insert(QStringLiteral("series_id"), seriesId);
            return QVariant(m);
        };
        // Row 3 is not completed and never appears. By title, rows 2, 7 and 1 match and come out
        // by season and episode: S1E3, S1E9, S2E1. By id 90, rows 5 and 6 match in spite of other
        // titles, and row 6 comes first because its title holds no numbers. Row 7 has the right
        // title but id 91, so a known id that differs outweighs the title.
        const QVariantList rows{
            row(1, QStringLiteral("می\u200Cخواهم زنده بمانم فصل ۲ قسمت ۱"), QStringLiteral("completed")),
            row(2, QStringLiteral("میخواهم   زنده بمانم فصل 1 قسمت 3"), QStringLiteral("completed")),
            row(3, QStringLiteral("میخواهم زنده بمانم فصل 1 قسمت 2"), QStringLiteral("paused")),
            row(4, QStringLiteral("Other فصل 1 قسمت 1"), QStringLiteral("completed")),
            row(5, QStringLiteral("عنوان دیگر فصل 1 قسمت 1"), QStringLiteral("completed"), 90),
            row(6, QStringLiteral("بی نام"), QStringLiteral("completed"), 90),
            row(7, QStringLiteral("میخواهم زنده بمانم فصل 1 قسمت 9"), QStringLiteral("completed"), 91),
        };
        // Keeps only the ids, in the order returned, so a comparison checks the selection and the
        // sorting at once.
        auto ids = [](const QVariantList &list) {
            QList<qint64> out;
            for (const auto &v : list)
                out << v.toMap().value(QStringLiteral("movie_id")).toLongLong();
            return out;
        };
        // By title when no series id is known: case, ZWNJ and spacing do not matter.
        QCOMPARE(ids(DownloadedMedia::completedEpisodesOfSeries(rows, 0, QStringLiteral("می‌خواهم زنده بمانم"))),
                 (QList<qint64>{2, 7, 1}));
        // By id when both are known; a row without id still matches by title.
        QCOMPARE(ids(DownloadedMedia::completedEpisodesOfSeries(rows, 90, QStringLiteral("میخواهم زنده بمانم"))),
                 (QList<qint64>{6, 5, 2, 1}));
        // The joiner is removed and not turned into a space, each run of spaces or tabs becomes
        // one space, the ends are trimmed, and letters go to lower case.
        QCOMPARE(DownloadedMedia::normTitle(QStringLiteral("  Dark\u200C  Side\tOF ")), QStringLiteral("dark side of"));
    }
};

// The preferences, the fake clock and the coroutines need no window, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestSmallStores)
#include "test_small_stores.moc"
