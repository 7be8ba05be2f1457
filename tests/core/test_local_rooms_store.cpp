// This device's rooms per user over a real preference file: the 12-hour idle rule on a fake
// clock, the lenient reading of the stored list, and writes that keep each other's entries.
#include "fake_clock.h"
#include "features/watch_party/domain/local_rooms_store.h"
#include "foundation/preferences.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QTest>

using namespace nivra::test;

namespace {

// An empty lastActiveAt stands for a room without recorded activity. The season and episode fields
// keep their defaults, which the tests on left-out keys rely on.
LocalRoomRecord record(const QString &id, const QString &createdAt, const QString &lastActiveAt = {})
{
    LocalRoomRecord r;
    r.roomId = id;
    r.title = QStringLiteral(u"فیلم ") + id;
    r.movieId = 12;
    r.createdAt = createdAt;
    r.lastActiveAt = lastActiveAt;
    return r;
}

} // namespace

class TestLocalRoomsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idleForMoreThanTwelveHoursIsStale_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("lastActiveAt");
        QTest::addColumn<bool>("stale");
        // The clock stands at 2024-06-01T12:00:00Z.
        QTest::newRow("exactly 12 h") << "2024-05-01T00:00:00.000Z" << "2024-06-01T00:00:00.000Z" << false;
        // From 23:59:59 to noon is 12 hours and 1 second. Together with the row above this fixes
        // the limit: exactly 12 hours is still fresh.
        QTest::newRow("12 h and 1 s") << "2024-05-01T00:00:00.000Z" << "2024-05-31T23:59:59.000Z" << true;
        // The last activity goes before the creation time: the room is a month old but was used an
        // hour ago.
        QTest::newRow("recent activity of an old room") << "2024-05-01T00:00:00.000Z" << "2024-06-01T11:00:00.000Z" << false;
        // An empty activity time falls back to the creation time, which is also read without
        // milliseconds.
        QTest::newRow("no activity: created at") << "2024-05-31T23:59:59Z" << "" << true;
        QTest::newRow("no activity: created recently") << "2024-06-01T01:00:00Z" << "" << false;
        // An age that cannot be worked out must not make a room stale, or it would be listed among
        // the idle ones on no evidence.
        QTest::newRow("unreadable time is never stale") << "yesterday" << "" << false;
        // Without a zone the time is the device's own: written below from local time.
        QTest::newRow("local time, 12 h") << "local:0" << "" << false;
        QTest::newRow("local time, 12 h and 1 s") << "local:1" << "" << true;
    }
    void idleForMoreThanTwelveHoursIsStale()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, lastActiveAt);
        QFETCH(bool, stale);
        FakeClock clock;
        clock.setNowUtc(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));
        // The row cannot hold this time itself, since its text depends on the device's zone. The
        // number after "local:" is the seconds beyond 12 hours: "local:1" gives 1000 ms extra.
        if (createdAt.startsWith(QLatin1String("local:"))) {
            const qint64 extra = createdAt.mid(6).toLongLong() * 1000;
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(clock.nowMs() - 12LL * 3600 * 1000 - extra).toLocalTime();
            // The format writes no zone, which is what makes the store read the text as local
            // time.
            createdAt = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        }
        Preferences prefs;
        LocalRoomsStore store(&prefs, &clock);
        store.add(7, record(QStringLiteral("AAAAAA"), createdAt, lastActiveAt));
        // add() also makes user 7 the one whose rooms are cached, so no init() is needed before
        // asking for the stale ones.
        QCOMPARE(store.staleRecords(7).size(), stale ? 1 : 0);
        QVERIFY(store.staleRecords(8).isEmpty()); // another user's view of the cache
    }

    void readsTheStoredListLeniently_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<qint64>("movieId");
        QTest::addColumn<bool>("isSeries");
        QTest::addColumn<qint64>("season");
        // Text is not converted for this field: "15" gives 0, not 15.
        QTest::newRow("id as text is 0") << QByteArray(R"({"movie_id":"15"})") << qint64(0) << false << qint64(0);
        QTest::newRow("real id is cut") << QByteArray(R"({"movie_id":15.9})") << qint64(15) << false << qint64(0);
        // Both a true and the number 1 mark a series, while the text "1" in a later row does not.
        QTest::newRow("series as 1") << QByteArray(R"({"is_series":1})") << qint64(0) << true << qint64(0);
        QTest::newRow("series as true") << QByteArray(R"({"is_series":true,"season_number":2})") << qint64(0) << true << qint64(2);
        QTest::newRow("series as text") << QByteArray(R"({"is_series":"1"})") << qint64(0) << false << qint64(0);
        QTest::newRow("season below 1 is none") << QByteArray(R"({"season_number":-2})") << qint64(0) << false << qint64(0);
        // The entry is kept even though its value is a bare 5: the room id comes from the key, and
        // the other fields take their defaults.
        QTest::newRow("entry that is no object") << QByteArray(R"(5)") << qint64(0) << false << qint64(0);
    }
    void readsTheStoredListLeniently()
    {
        QFETCH(QByteArray, stored);
        QFETCH(qint64, movieId);
        QFETCH(bool, isSeries);
        QFETCH(qint64, season);
        Preferences prefs;
        // The user id is part of the preference key, and the rooms are one object keyed by room
        // id. The row supplies just the value behind that key.
        prefs.setString(QStringLiteral("wp_my_rooms_7"), QStringLiteral("{\"K7Q2ZD\":") + QString::fromUtf8(stored) + QLatin1Char('}'));
        LocalRoomsStore store(&prefs, nullptr);
        // init() fills the cache from the stored list, so the preference has to be set before it.
        store.init(7);
        const QList<LocalRoomRecord> all = store.getAll(7);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.first().roomId, QStringLiteral("K7Q2ZD"));
        QCOMPARE(all.first().movieId, movieId);
        QCOMPARE(all.first().isSeries, isSeries);
        QCOMPARE(all.first().seasonNumber, season);
    }

    void unsetEpisodeKeysAreLeftOutAndReadBack()
    {
        TempDir dir;
        const QString file = dir.path(QStringLiteral("prefs.json"));
        LocalRoomRecord written = record(QStringLiteral("K7Q2ZD"), QStringLiteral("2024-06-01T10:00:00.000Z"));
        {
            Preferences prefs(file);
            LocalRoomsStore store(&prefs, nullptr);
            store.add(7, written);
            // The inner scope ends the first Preferences before the file is opened again. What is
            // read below therefore comes from the file, and the flush has to succeed first.
            QVERIFY(prefs.flush());
        }
        Preferences prefs(file);
        const QJsonObject stored = storedObject(prefs, QStringLiteral("wp_my_rooms_7")).value(QStringLiteral("K7Q2ZD")).toObject();
        // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about
        // the order written. The season, episode and last activity keys are absent because they
        // are unset.
        QCOMPARE(stored.keys(), (QStringList{"created_at", "is_series", "movie_id", "poster", "title"}));
        LocalRoomsStore reader(&prefs, nullptr);
        reader.init(7);
        // Comparing whole records shows that a left-out key reads back as the same default that
        // caused it to be left out.
        QCOMPARE(reader.getAll(7), QList<LocalRoomRecord>{written});

        // The episode, once set, is written and read back; setting the same again writes nothing new.
        reader.updateEpisode(7, QStringLiteral("K7Q2ZD"), 2, 5, QStringLiteral(u"قسمت پنجم"));
        // This reads the preference and not the reader's cache, so it proves that updateEpisode()
        // stored the change.
        const QJsonObject withEpisode = storedObject(prefs, QStringLiteral("wp_my_rooms_7")).value(QStringLiteral("K7Q2ZD")).toObject();
        QCOMPARE(withEpisode.value(QStringLiteral("season_number")).toInt(), 2);
        QCOMPARE(withEpisode.value(QStringLiteral("episode_title")).toString(), QStringLiteral(u"قسمت پنجم"));
    }

    void writesKeepEachOthersEntries()
    {
        TempDir dir;
        const QString file = dir.path(QStringLiteral("prefs.json"));
        FakeClock clock;
        {
            Preferences prefs(file);
            // Two stores over one preference file (the lobby's and the room's writes), started
            // together: each reads the stored list anew and changes only its own entry.
            LocalRoomsStore a(&prefs, &clock);
            LocalRoomsStore b(&prefs, &clock);
            a.add(7, record(QStringLiteral("AAAAAA"), QStringLiteral("2024-06-01T10:00:00.000Z")));
            // Store b has not been told of the room that a just added. Writing from its own cache
            // alone would drop AAAAAA.
            b.add(7, record(QStringLiteral("BBBBBB"), QStringLiteral("2024-06-01T11:00:00.000Z")));
            // The same the other way round: a's cache was filled before BBBBBB was stored, so
            // touch() must not write it back as the whole list.
            a.touch(7, QStringLiteral("AAAAAA"));
            QVERIFY(prefs.flush());
        }
        Preferences prefs(file);
        LocalRoomsStore store(&prefs, &clock);
        store.init(7);
        const QList<LocalRoomRecord> all = store.getAll(7);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).roomId, QStringLiteral("BBBBBB")); // newest first
        // touch() stamps the room with the clock's time. The test never sets the clock, so this
        // value is the time a new FakeClock starts at.
        QCOMPARE(all.at(1).lastActiveAt, QStringLiteral("2024-06-01T00:00:00.000Z"));

        store.remove(7, QStringLiteral("BBBBBB"));
        // remove() reaches the stored list at once and leaves the other room in place.
        QCOMPARE(storedObject(prefs, QStringLiteral("wp_my_rooms_7")).keys(), QStringList{QStringLiteral("AAAAAA")});
    }

    void keepsTheOrderRoomsWerePutIn()
    {
        Preferences prefs;
        LocalRoomsStore store(&prefs, nullptr);
        LocalRoomRecord later = record(QStringLiteral("ZZZZZZ"), QStringLiteral("2024-06-01T10:00:00.000Z"));
        later.episodeNumber = 4;
        store.add(7, later);
        store.add(7, record(QStringLiteral("AAAAAA"), QStringLiteral("2024-06-01T09:00:00.000Z")));
        // ZZZZZZ is added again after AAAAAA but must neither move to the end nor be sorted behind
        // it.
        store.add(7, later); // replaced in its place
        // The raw text is compared because parsing it into a QJsonObject would sort the keys and
        // hide the order under test. The episode number appears in the one record that has it set.
        QCOMPARE(prefs.string(QStringLiteral("wp_my_rooms_7")),
                 QStringLiteral(u"{\"ZZZZZZ\":{\"title\":\"فیلم ZZZZZZ\",\"poster\":\"\",\"movie_id\":12,\"is_series\":false,"
                                u"\"created_at\":\"2024-06-01T10:00:00.000Z\",\"episode_number\":4},"
                                u"\"AAAAAA\":{\"title\":\"فیلم AAAAAA\",\"poster\":\"\",\"movie_id\":12,\"is_series\":false,"
                                u"\"created_at\":\"2024-06-01T09:00:00.000Z\"}}"));
        LocalRoomsStore reader(&prefs, nullptr);
        reader.init(7);
        QCOMPARE(reader.staleRecords(7).size(), 2);
        // getAll() lists the newest room first, while staleRecords() follows the stored order.
        // These times would give the same order either way.
        QCOMPARE(reader.staleRecords(7).first().roomId, QStringLiteral("ZZZZZZ")); // stored order
    }

    void addForAnotherUserKeepsThatUsersRooms()
    {
        Preferences prefs;
        LocalRoomsStore other(&prefs, nullptr);
        other.add(8, record(QStringLiteral("OLDOLD"), QStringLiteral("2024-01-01T00:00:00.000Z")));

        LocalRoomsStore store(&prefs, nullptr);
        store.init(7);
        QVERIFY(store.getAll(7).isEmpty()); // nothing stored: an empty cache of user 7
        QVERIFY(store.getAll(8).isEmpty()); // held for another user
        // The cache still belongs to user 7 at this point. The store has to load user 8's rooms
        // before adding, or the write would replace the stored list with the new room alone.
        store.add(8, record(QStringLiteral("NEWNEW"), QStringLiteral("2024-06-01T00:00:00.000Z")));
        const QList<LocalRoomRecord> all = store.getAll(8);
        QCOMPARE(all.size(), 2);
        // The older room comes second because getAll() puts the newest first; it was stored
        // through another instance.
        QCOMPARE(all.at(1).roomId, QStringLiteral("OLDOLD"));
        QCOMPARE(store.staleRecords(8).size(), 2); // so the lobby can close the old one
    }

    void anUnreadableListIsLeftAlone()
    {
        Preferences prefs;
        // This is not valid JSON, so the store cannot know which rooms it once held.
        prefs.setString(QStringLiteral("wp_my_rooms_7"), QStringLiteral("{broken"));
        LocalRoomsStore store(&prefs, nullptr);
        store.add(7, record(QStringLiteral("AAAAAA"), QStringLiteral("2024-06-01T00:00:00.000Z")));
        QCOMPARE(store.getAll(7).size(), 1); // the cache holds it for this run
        // Writing the new room would replace the unreadable text with a list of one. The text
        // stays as it was, so the added room lives in this store's cache and is not in the
        // preference.
        QCOMPARE(prefs.string(QStringLiteral("wp_my_rooms_7")), QStringLiteral("{broken"));
    }
};

QTEST_GUILESS_MAIN(TestLocalRoomsStore)
#include "test_local_rooms_store.moc"
