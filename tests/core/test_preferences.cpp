/*
 * Checks a typed key-value store that keeps its entries in a JSON file, mostly by writing through
 * one store object and reading back through a second one on the same path. Setters change memory
 * at once; the file follows later through a combined background write, an explicit flush() or the
 * destructor, so the inner scopes that end a store's life are part of the tests. Reading happens
 * on construction and has three bad outcomes: damaged content is moved to a backup, an unreadable
 * path is left alone and blocks writing, and a single bad entry is dropped.
 */
#include "foundation/preferences.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

class TestPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripsEveryTypeAcrossRestart()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        {
            Preferences p(path);
            // Quotes, a line break and Persian letters need escaping or encoding in JSON, so the
            // round trip covers both.
            p.setString(QStringLiteral("s"), QStringLiteral("سلام \"world\"\n"));
            // The empty string in the middle must keep its place; losing it would shorten the list
            // to two.
            p.setStringList(QStringLiteral("l"), {QStringLiteral("a"), QString(), QStringLiteral("ب")});
            // This is 2^53 + 1. Passed through a double it would come back as 9007199254740992,
            // one less.
            p.setInt(QStringLiteral("i"), 9007199254740993LL); // not representable as a double
            p.setInt(QStringLiteral("neg"), -5);
            p.setDouble(QStringLiteral("d"), 95.0);
            p.setDouble(QStringLiteral("d2"), 0.1);
            p.setBool(QStringLiteral("b"), false);
        } // destruction flushes
        Preferences p(path);
        QCOMPARE(p.getString(QStringLiteral("s")), QStringLiteral("سلام \"world\"\n"));
        QCOMPARE(p.getStringList(QStringLiteral("l")), QStringList({QStringLiteral("a"), QString(), QStringLiteral("ب")}));
        QCOMPARE(p.getInt(QStringLiteral("i")), 9007199254740993LL);
        QCOMPARE(p.getInt(QStringLiteral("neg")), -5);
        // 95.0 stays a double, not an integer.
        QCOMPARE(p.typeOf(QStringLiteral("d")), Preferences::Type::Double);
        QCOMPARE(p.getDouble(QStringLiteral("d")), 95.0);
        QCOMPARE(p.getDouble(QStringLiteral("d2")), 0.1);
        QCOMPARE(p.getBool(QStringLiteral("b")), false);
        QVERIFY(!p.contains(QStringLiteral("missing")));
    }

    // Reads do not convert: the text "12" is no integer, so getInt is empty and integer() returns
    // the fallback 7. The failed read leaves the stored text as it was.
    void wrongTypeReadsAsAbsent()
    {
        Preferences p;
        p.setString(QStringLiteral("k"), QStringLiteral("12"));
        QVERIFY(!p.getInt(QStringLiteral("k")).has_value());
        QCOMPARE(p.integer(QStringLiteral("k"), 7), 7);
        QCOMPARE(p.getString(QStringLiteral("k")), QStringLiteral("12"));
    }

    void writesAreCoalescedAndFlushed()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        Preferences p(path);
        // A hundred changes in one go, without a return to the event loop, must end in a write
        // that holds the last value, 99.
        for (int i = 0; i < 100; ++i)
            p.setInt(QStringLiteral("n"), i);
        QVERIFY(!QFile::exists(path)); // nothing written yet
        // QTRY_VERIFY runs the event loop while it waits, which lets the delayed write start; a
        // plain QVERIFY would fail here.
        QTRY_VERIFY(QFile::exists(path));
        Preferences again(path);
        QCOMPARE(again.getInt(QStringLiteral("n")), 99);
    }

    // The coalesced write runs on the writer thread from a snapshot: values set after it was
    // taken are written by the next write, and the last ones when the store goes away.
    void backgroundWritesKeepTheLatestValues()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        // Two million characters make a write take noticeable time, so later changes have a chance
        // to arrive while it is still running.
        const QString big(2'000'000, QLatin1Char('x'));
        // Each poll opens a new store on the path and so sees what is on disk, not the memory of
        // p. Until the file exists the result is an empty optional, which differs from 1 and keeps
        // the wait going.
        auto storedN = [&path] { return Preferences(path).getInt(QStringLiteral("n")); };
        {
            Preferences p(path);
            p.setString(QStringLiteral("cache"), big);
            p.setInt(QStringLiteral("n"), 1);
            QTRY_COMPARE(storedN(), 1);
            p.setString(QStringLiteral("cache"), big + QLatin1Char('y'));
            p.setInt(QStringLiteral("n"), 2);
            QTRY_COMPARE(storedN(), 2);
            // The scope ends right after this with no wait in between, so the destructor is what
            // has to bring 3 to disk, after any older write and not before it.
            p.setInt(QStringLiteral("n"), 3);
        } // waits for the writer, then writes the last values
        Preferences again(path);
        QCOMPARE(again.getInt(QStringLiteral("n")), 3);
        QCOMPARE(again.getString(QStringLiteral("cache")), big + QLatin1Char('y'));
    }

    void removeAndClear()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        {
            Preferences p(path);
            p.setString(QStringLiteral("a"), QStringLiteral("1"));
            p.setString(QStringLiteral("b"), QStringLiteral("2"));
            // The spy is attached after the two setters, so their signals are not counted and the
            // expected 1 comes from the removal of "a".
            QSignalSpy spy(&p, &Preferences::changed);
            p.remove(QStringLiteral("a"));
            p.remove(QStringLiteral("not-there")); // no change, no signal
            QCOMPARE(spy.count(), 1);
        }
        Preferences p(path);
        QVERIFY(!p.contains(QStringLiteral("a")));
        QCOMPARE(p.string(QStringLiteral("b")), QStringLiteral("2"));
        p.clear();
        // Clearing changes memory first; the flush makes the empty state reach the file before the
        // next store reads it.
        QVERIFY(p.flush());
        QVERIFY(Preferences(path).keys().isEmpty());
    }

    void damagedFileIsKeptAsBackup_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("truncated") << QByteArray("{\"format\":1,\"entries\":{\"a\":{\"type\":\"string\",\"val");
        // The length is given because the data starts with a zero byte; without it QByteArray
        // would stop there and the row would test an empty file. Two control bytes and seven
        // letters make 9.
        QTest::newRow("not json") << QByteArray("\x00\x01garbage", 9);
        // This parses as JSON, but the top level is a list where an object is expected, so it
        // counts as damaged too.
        QTest::newRow("wrong layout") << QByteArray("[1,2,3]");
    }

    void damagedFileIsKeptAsBackup()
    {
        QFETCH(QByteArray, content);
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        {
            // The block closes the file, which writes out its buffer before the store opens the
            // same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Preferences p(path);
        QVERIFY(p.keys().isEmpty());
        QVERIFY(!p.backupPath().isEmpty());
        QFile backup(p.backupPath());
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The backup must match byte for byte, so that whatever was in the damaged file can still
        // be recovered.
        QCOMPARE(backup.readAll(), content);
        // The store works on: a new value survives a restart.
        p.setBool(QStringLiteral("ok"), true);
        QVERIFY(p.flush());
        QCOMPARE(Preferences(path).getBool(QStringLiteral("ok")), true);
    }

    // A file that cannot be opened is not damaged: it stays where it is, untouched, the store
    // runs on defaults without writing, and the settings are back once it can be read.
    void unopenableFileIsLeftAlone()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        {
            Preferences p(path);
            p.setString(QStringLiteral("token"), QStringLiteral("kept"));
            QVERIFY(p.flush());
        }
        QFile file(path);
        const QFileDevice::Permissions readable = file.permissions();
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        QFile probe(path);
        // Some users, such as root, can read a file without any permission bits, and then the case
        // cannot be set up. The permissions are restored before QSKIP because QSKIP leaves the
        // function.
        if (probe.open(QIODevice::ReadOnly)) {
            file.setPermissions(readable);
            QSKIP("this user reads files whatever their permissions");
        }
        {
            Preferences p(path);
            QVERIFY(p.fileUnreadable());
            QVERIFY(p.backupPath().isEmpty());
            QVERIFY(p.keys().isEmpty());
            // Works on in memory, and writes nothing over the file.
            p.setBool(QStringLiteral("later"), true);
            QCOMPARE(p.getBool(QStringLiteral("later")), true);
            // flush() reports failure here, so a caller can tell that the value exists in memory
            // only.
            QVERIFY(!p.flush());
        }
        QVERIFY(QFile::exists(path));
        // Hidden files are included in the count, so a backup or a leftover temporary file beside
        // the original would show up as a second entry.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QVERIFY(file.setPermissions(readable));
        Preferences again(path);
        QVERIFY(!again.fileUnreadable());
        QCOMPARE(again.string(QStringLiteral("token")), QStringLiteral("kept"));
        // The value set while the file was unreadable went away with its store; it is not merged
        // in later.
        QVERIFY(!again.contains(QStringLiteral("later")));
    }

    // The same for something that is there but is no file at all (a folder in its place).
    void folderInPlaceOfTheFileIsLeftAlone()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        // Creates a folder with the file's own name, so the path exists but cannot be opened as a
        // file.
        QVERIFY(QDir().mkpath(path));
        {
            Preferences p(path);
            QVERIFY(p.fileUnreadable());
            QVERIFY(p.backupPath().isEmpty());
            p.setInt(QStringLiteral("n"), 1);
            QVERIFY(!p.flush());
        }
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    }

    void malformedEntryIsDroppedOthersSurvive()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // One good entry and three bad ones: "x" is no integer, "color" is no known type, and
            // the list holds a number among its strings. The list is dropped whole, not cut down
            // to "a".
            f.write("{\"format\":1,\"entries\":{\"good\":{\"type\":\"int\",\"value\":\"4\"},\"bad\":{\"type\":\"int\",\"value\":\"x\"},"
                    "\"odd\":{\"type\":\"color\",\"value\":\"red\"},\"list\":{\"type\":\"stringList\",\"value\":[\"a\",2]}}}");
        }
        Preferences p(path);
        QCOMPARE(p.getInt(QStringLiteral("good")), 4);
        QVERIFY(!p.contains(QStringLiteral("bad")));
        QVERIFY(!p.contains(QStringLiteral("odd")));
        QVERIFY(!p.contains(QStringLiteral("list")));
        // The file as a whole is well formed, so bad entries alone do not cause a backup.
        QVERIFY(p.backupPath().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
