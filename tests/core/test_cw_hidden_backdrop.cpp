/*
 * Pins down the ids and stored text of two stores that keep their data in Preferences, and the
 * counters that announce changes. In both stores a change is made in memory, merged with what is
 * already stored and written back, so the tests look at the store and at the preference value.
 * They differ in timing: a hide is written at once, while backdrop puts wait until 600 ms pass
 * without another put, or until the store is destroyed. In either store, a change made before
 * loading must not wipe the stored entries.
 */
#include "data/stores/cw_backdrop_store.h"
#include "data/stores/cw_hidden_store.h"
#include "foundation/preferences.h"
#include "services/change_channels.h"
#include "fake_clock.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Preferences::changed carries the key as its first argument, so the spy's plain count could
// include writes to other keys. This counts the emissions for one key.
int changesOf(const QSignalSpy &spy, const QString &key)
{
    int n = 0;
    for (const auto &args : spy)
        n += args.at(0).toString() == key ? 1 : 0;
    return n;
}

} // namespace

class TestCwHiddenBackdrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the id's shape: an optional dl: prefix, the title id, then :: and the episode
    // when the row is a series with a usable episode. An episode that is missing, zero or
    // unreadable falls back to the title id alone, so such rows of one title share an id.
    void buildId_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("id");
        QTest::newRow("series, episode as text") << QByteArray(R"({"id":55,"is_series":1,"episode_id":"412"})") << QStringLiteral("55::412");
        QTest::newRow("series, episode as number") << QByteArray(R"({"id":55,"is_series":1,"episode_id":412})") << QStringLiteral("55::412");
        QTest::newRow("series, episode 0") << QByteArray(R"({"id":55,"is_series":1,"episode_id":0})") << QStringLiteral("55");
        QTest::newRow("series, no episode") << QByteArray(R"({"id":55,"is_series":1})") << QStringLiteral("55");
        QTest::newRow("series, episode not a number") << QByteArray(R"({"id":55,"is_series":1,"episode_id":"x"})") << QStringLiteral("55");
        // 1e19 is above the signed 64-bit maximum of about 9.22e18, so it counts as no episode and
        // is not wrapped or clamped into the id.
        QTest::newRow("series, episode beyond 64 bits") << QByteArray(R"({"id":55,"is_series":1,"episode_id":1e19})") << QStringLiteral("55");
        QTest::newRow("movie with an episode id") << QByteArray(R"({"id":55,"is_series":0,"episode_id":412})") << QStringLiteral("55");
        // The JSON type of the flag matters: the text "1" does not make a series, although ids and
        // episodes given as text are accepted.
        QTest::newRow("series flag as text is no series") << QByteArray(R"({"id":55,"is_series":"1","episode_id":412})") << QStringLiteral("55");
        QTest::newRow("id as text") << QByteArray(R"({"id":"55","is_series":0})") << QStringLiteral("55");
        QTest::newRow("downloaded series") << QByteArray(R"({"id":55,"is_series":1,"episode_id":"412","from_downloads":true})") << QStringLiteral("dl:55::412");
        QTest::newRow("downloaded movie") << QByteArray(R"({"id":55,"is_series":0,"episode_id":412,"from_downloads":true})") << QStringLiteral("dl:55");
        // The number 1 is not the JSON value true, so no dl: prefix is added.
        QTest::newRow("from_downloads must be true") << QByteArray(R"({"id":55,"is_series":0,"from_downloads":1})") << QStringLiteral("55");
    }
    void buildId()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, id);
        QCOMPARE(CwHiddenStore::buildId(QJsonDocument::fromJson(row).object()), id);
    }

    // The same id format, built from typed values. An absent episode and episode 0 both mean no
    // episode, so title 55 offline with episode 0 gives dl:55.
    void buildIdFromParts_data()
    {
        QTest::addColumn<qint64>("title");
        QTest::addColumn<std::optional<qint64>>("episode");
        QTest::addColumn<bool>("series");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("id");
        QTest::newRow("offline episode") << qint64(55) << std::optional<qint64>(412) << true << true << QStringLiteral("dl:55::412");
        QTest::newRow("online episode") << qint64(55) << std::optional<qint64>(412) << true << false << QStringLiteral("55::412");
        QTest::newRow("not a series") << qint64(55) << std::optional<qint64>(412) << false << false << QStringLiteral("55");
        QTest::newRow("no episode") << qint64(55) << std::optional<qint64>() << true << false << QStringLiteral("55");
        QTest::newRow("episode 0") << qint64(55) << std::optional<qint64>(0) << true << true << QStringLiteral("dl:55");
        QTest::newRow("offline movie") << qint64(300) << std::optional<qint64>() << false << true << QStringLiteral("dl:300");
    }
    void buildIdFromParts()
    {
        QFETCH(qint64, title);
        QFETCH(std::optional<qint64>, episode);
        QFETCH(bool, series);
        QFETCH(bool, offline);
        QFETCH(QString, id);
        QCOMPARE(CwHiddenStore::buildIdFromParts(title, episode, series, offline), id);
    }

    // An id hidden through one builder has to match the id built by the other, so both must give
    // dl:55::412 here. The row's season and path play no part in it.
    void partsMatchTheOfflineRow()
    {
        const QJsonObject offlineRow = QJsonDocument::fromJson(
            R"({"id":55,"is_series":1,"episode_id":412,"season_number":1,"from_downloads":true,"offline_path":"/x.mp4"})").object();
        QCOMPARE(CwHiddenStore::buildIdFromParts(55, 412, true, true), CwHiddenStore::buildId(offlineRow));
    }

    void hideAndUnhide()
    {
        Preferences prefs;
        CwHiddenStore store(&prefs);
        QSignalSpy notified(&store, &CwHiddenStore::changed);
        QSignalSpy writes(&prefs, &Preferences::changed);

        // Unhide before the user's set was loaded: nothing, in memory or on disk.
        prefs.setStringList(CwHiddenStore::storeKey(17), {QStringLiteral("55")});
        // Drops the record of the setup write above, so the zero below speaks for unhide() alone.
        writes.clear();
        store.unhide(17, QStringLiteral("55"));
        QCOMPARE(notified.count(), 0);
        QCOMPARE(writes.count(), 0);

        store.init(17);
        QCOMPARE(notified.count(), 1);
        QCOMPARE(store.snapshot(17), QStringList{QStringLiteral("55")});

        store.hide(17, QStringLiteral("dl:55::412"));
        store.hide(17, QStringLiteral("dl:55::412")); // twice: one notice, one write
        QCOMPARE(notified.count(), 2);
        // The spy was last cleared before init(), so a count of 1 also shows that loading wrote
        // nothing back to this key.
        QCOMPARE(changesOf(writes, CwHiddenStore::storeKey(17)), 1);
        QCOMPARE(prefs.getStringList(CwHiddenStore::storeKey(17)),
                 QStringList({QStringLiteral("55"), QStringLiteral("dl:55::412")}));

        store.unhide(17, QStringLiteral("55"));
        QCOMPARE(notified.count(), 3);
        QCOMPARE(prefs.getStringList(CwHiddenStore::storeKey(17)), QStringList{QStringLiteral("dl:55::412")});
        store.unhide(17, QStringLiteral("55")); // not hidden any more
        QCOMPARE(notified.count(), 3);

        // Users are kept apart.
        QVERIFY(store.snapshot(9).isEmpty());
        // User 9 was never loaded with init(). Hiding still works, and user 17's set stays as it
        // was.
        store.hide(9, QStringLiteral("1"));
        QCOMPARE(store.snapshot(17), QStringList{QStringLiteral("dl:55::412")});
        QVERIFY(store.isHidden(9, QStringLiteral("1")));
    }

    // hide() has to take in the stored list before it writes. Saving just its own set would leave
    // 3 and lose 1 and 2.
    void hideBeforeInitKeepsTheStoredList()
    {
        Preferences prefs;
        prefs.setStringList(CwHiddenStore::storeKey(17), {QStringLiteral("1"), QStringLiteral("2")});
        CwHiddenStore store(&prefs);
        store.hide(17, QStringLiteral("3"));
        QCOMPARE(prefs.getStringList(CwHiddenStore::storeKey(17)),
                 QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(store.snapshot(17).size(), 3);
    }

    // A reload gives the stored ids without duplicates, followed by the ids known only in memory:
    // 2, 2 on disk and 1 in memory become 2, 1.
    void reloadKeepsIdsHiddenInMemory()
    {
        Preferences prefs;
        CwHiddenStore store(&prefs);
        store.init(17);
        store.hide(17, QStringLiteral("1"));
        prefs.setStringList(CwHiddenStore::storeKey(17), {QStringLiteral("2"), QStringLiteral("2")});
        store.reload(17);
        QCOMPARE(store.snapshot(17), QStringList({QStringLiteral("2"), QStringLiteral("1")}));
    }

    void wrongTypedHiddenListReadsAsEmpty()
    {
        Preferences prefs;
        prefs.setString(CwHiddenStore::storeKey(17), QStringLiteral("[\"55\"]"));
        CwHiddenStore store(&prefs);
        // Has to be registered before init(), which logs the warning as it reads the value. The
        // test fails if no matching message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cw_hidden_17")));
        store.init(17);
        QVERIFY(store.snapshot(17).isEmpty());
        // The next hide replaces the wrongly typed value with a proper list. The 55 inside the old
        // text is not recovered.
        store.hide(17, QStringLiteral("9"));
        QCOMPARE(prefs.getStringList(CwHiddenStore::storeKey(17)), QStringList{QStringLiteral("9")});
    }

    // The puts come at 0, 50 and so on up to 450 ms, and the loop leaves the clock at 500. A save
    // timed from the first put would run at 600, but each put restarts the wait, so the single
    // write is due at 450 + 600 = 1050.
    void backdropPutsAreBatched()
    {
        Preferences prefs;
        FakeClock clock;
        CwBackdropStore store(&prefs, &clock);
        store.init();
        QSignalSpy writes(&prefs, &Preferences::changed);
        for (int i = 1; i <= 10; ++i) {
            store.put(i, QStringLiteral(" https://img/%1.jpg ").arg(i));
            clock.advance(50);
        }
        QCOMPARE(changesOf(writes, QStringLiteral("cw_backdrop_urls_v1")), 0);
        // 500 + 549 = 1049, one millisecond before the save is due.
        clock.advance(549);
        QCOMPARE(changesOf(writes, QStringLiteral("cw_backdrop_urls_v1")), 0);
        clock.advance(1);
        QCOMPARE(changesOf(writes, QStringLiteral("cw_backdrop_urls_v1")), 1);
        // A failed count check above would have left the test, so the optional holds a value here.
        // The urls were put with spaces around them and must be stored trimmed.
        const QString stored = *prefs.getString(QStringLiteral("cw_backdrop_urls_v1"));
        QVERIFY(stored.startsWith(QStringLiteral("1=https://img/1.jpg\t2=https://img/2.jpg\t")));
        // Ten parts for ten entries also shows that no tab follows the last one.
        QCOMPARE(stored.split(QLatin1Char('\t')).size(), 10);
        QCOMPARE(store.urlFor(3), QStringLiteral("https://img/3.jpg"));
        QCOMPARE(store.urlFor(11), QString());

        // Ignored puts schedule nothing.
        store.put(0, QStringLiteral("https://img/0.jpg"));
        store.put(12, QStringLiteral("   "));
        QVERIFY(!store.hasPendingFlush());
    }

    void backdropParsing()
    {
        Preferences prefs;
        FakeClock clock;
        // Entries are separated by tabs and split at their first '=', which keeps the query string
        // of 7 whole. Entries with no id, no '=' or no url must not stop the later ones from being
        // read, and the second entry for 9 wins.
        prefs.setString(QStringLiteral("cw_backdrop_urls_v1"),
                        QStringLiteral("7=https://img/a.jpg?w=300&h=200\t=https://img/x.jpg\tnoequals\t\t8=\t"
                                       "9=https://img/old.jpg\t9=https://img/new.jpg"));
        CwBackdropStore store(&prefs, &clock);
        store.init();
        QCOMPARE(store.urlFor(7), QStringLiteral("https://img/a.jpg?w=300&h=200"));
        QCOMPARE(store.urlFor(8), QString());
        QCOMPARE(store.urlFor(9), QStringLiteral("https://img/new.jpg"));
    }

    void backdropPutsBeforeInitAreKept()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        FakeClock clock;
        {
            Preferences prefs(path);
            prefs.setString(QStringLiteral("cw_backdrop_urls_v1"), QStringLiteral("1=https://old/1.jpg\t2=https://old/2.jpg"));
        }
        {
            Preferences prefs(path);
            // Declared after prefs and therefore destroyed before it, so the destructor can still
            // write through it.
            CwBackdropStore store(&prefs, &clock);
            store.put(2, QStringLiteral("https://new/2.jpg"));
            clock.advance(600);
            // Not written before the stored map was read: that would drop entry 1.
            QCOMPARE(*prefs.getString(QStringLiteral("cw_backdrop_urls_v1")), QStringLiteral("1=https://old/1.jpg\t2=https://old/2.jpg"));
            // Loading merges the two maps: the url put in memory wins for 2, and 1 comes in from
            // the stored text.
            store.init();
            QCOMPARE(store.urlFor(2), QStringLiteral("https://new/2.jpg"));
            QCOMPARE(store.urlFor(1), QStringLiteral("https://old/1.jpg"));
            store.put(3, QStringLiteral("https://new/3.jpg"));
            // Leaves with the save pending: the destructor writes it.
        }
        // A new Preferences on the same path reads what reached the disk, not what the earlier
        // objects held in memory.
        Preferences prefs(path);
        CwBackdropStore store(&prefs, &clock);
        store.init();
        QCOMPARE(store.urlFor(1), QStringLiteral("https://old/1.jpg"));
        QCOMPARE(store.urlFor(2), QStringLiteral("https://new/2.jpg"));
        QCOMPARE(store.urlFor(3), QStringLiteral("https://new/3.jpg"));
    }

    void channelsCountAndNotify()
    {
        ChangeChannels channels;
        auto *cw = channels.cw();
        QCOMPARE(channels.cw(), cw);
        QSignalSpy cwSpy(cw, &ChangeChannel::changed);
        QSignalSpy playlistSpy(channels.playlists(), &ChangeChannel::changed);
        ChangeChannels otherApp;
        QSignalSpy otherSpy(otherApp.cw(), &ChangeChannel::changed);
        // The starting value is not assumed, so the later checks are relative to it.
        const int before = cw->counter();
        cw->offlineRecorded();
        cw->offlineRecorded();
        QCOMPARE(cw->counter(), before + 2);
        QCOMPARE(cwSpy.count(), 2); // delivered synchronously
        // The signal carries the new counter value, so the second emission holds before + 2.
        QCOMPARE(cwSpy.last().at(0).toInt(), before + 2);
        QCOMPARE(playlistSpy.count(), 0); // channels are separate
        QCOMPARE(otherSpy.count(), 0);    // and so are two apps' channels
        const int reels = channels.reels()->counter();
        channels.reels()->notifyChanged();
        QCOMPARE(channels.reels()->counter(), reels + 1);
    }
};

QTEST_GUILESS_MAIN(TestCwHiddenBackdrop)
#include "test_cw_hidden_backdrop.moc"
