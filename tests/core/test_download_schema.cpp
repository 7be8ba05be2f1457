/*
 * Checks the download table's key and the upgrade of older database files. Each test works in its
 * own temporary directory. The upgrade tests put a prepared nivra_downloads.db under docs before a
 * DownloadDatabase opens it, since that file is what the upgrade reads. DownloadDatabase is then
 * read back by key, while raw SQL looks at what its methods don't show: the user_version, the
 * index, leftover tables and a file whose upgrade failed.
 */
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "foundation/clock.h"
#include "test_support.h"

#include <QDir>
#include <QSqlQuery>
#include <QTest>

using namespace nivra::test;

namespace {
// Reads the version through the connection under test. SQLite reports 0 for a file that never set
// one, so -1 can only mean that the query gave no row.
int userVersion(DownloadDatabase &db)
{
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : -1;
}
// Builds the smallest row these tests need. Id and kind both come from the key, so a row can't
// disagree with the key it is looked up by. The status starts as paused, which lets a later check
// see whether an update reached the wrong row.
QVariantMap row(const DownloadKey &key, const QString &title)
{
    return {{QStringLiteral("movie_id"), key.id}, {QStringLiteral("kind"), key.kindText()},
            {QStringLiteral("title"), title}, {QStringLiteral("status"), QStringLiteral("paused")}};
}
} // namespace

// Rows are keyed by kind and id: a title and an episode with the same id are two downloads.
class TestDownloadSchema : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titleAndEpisodeWithOneIdAreTwoRows()
    {
        TempDir dir;
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), nullptr);
        db.insertDownload(row(DownloadKey::title(42), QStringLiteral("فیلم")));
        db.insertDownload(row(DownloadKey::episode(42), QStringLiteral("سریال فصل 1 قسمت 3")));
        // Same id and same kind, so this insert must throw. The count of 2 below shows that the
        // refused row left nothing behind.
        QVERIFY_THROWS_EXCEPTION(DownloadDbError, db.insertDownload(row(DownloadKey::episode(42), QStringLiteral("again"))));
        QCOMPARE(db.getAllDownloads().size(), 2);

        QCOMPARE(db.getDownload(DownloadKey::title(42))->value(QStringLiteral("title")).toString(), QStringLiteral("فیلم"));
        QCOMPARE(db.getDownload(DownloadKey::episode(42))->value(QStringLiteral("kind")).toString(), QStringLiteral("episode"));
        // The stored columns must give back the same key, or a row read from the table could not
        // be used to update or delete itself.
        QCOMPARE(DownloadKey::fromRow(*db.getDownload(DownloadKey::episode(42))), DownloadKey::episode(42));

        // The return value is the number of rows changed. Matching on the id alone would give 2
        // here and also complete the title, which the next check expects to be still paused.
        QCOMPARE(db.updateDownload(DownloadKey::episode(42), {{QStringLiteral("status"), QStringLiteral("completed")}}), 1);
        QCOMPARE(db.getDownload(DownloadKey::title(42))->value(QStringLiteral("status")).toString(), QStringLiteral("paused"));
        // Again exactly one row: the episode with id 42 has to outlive its title.
        QCOMPARE(db.deleteDownload(DownloadKey::title(42)), 1);
        QVERIFY(db.getDownload(DownloadKey::episode(42)));
        // A row without a kind is a title.
        db.insertDownload({{QStringLiteral("movie_id"), 7}, {QStringLiteral("title"), QStringLiteral("x")}});
        QVERIFY(db.getDownload(DownloadKey::title(7)));
        QVERIFY(!db.getDownload(DownloadKey::episode(7)));
    }

    // Each fixture goes through the same checks. Only the expected file path of episode 202
    // differs: it is empty for the first two files and a stored path for the last.
    void olderRowsGainTheirKind_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("episodePath");
        QTest::newRow("version 1, episode known by its title") << "downloads_v1.db" << "";
        QTest::newRow("early version 2, episode known by its title") << "downloads_v2_early_columns.db" << "";
        QTest::newRow("version 2, episode known by its series") << "downloads_v2.db" << "/old/nivra_202_720p.mp4";
    }
    void olderRowsGainTheirKind()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, episodePath);
        TempDir dir;
        // The fixture has to be at this path before the database is first opened, and copying it
        // needs the docs directory to exist.
        QDir().mkpath(dir.path(QStringLiteral("docs")));
        QVERIFY(copyFixture(fixture, dir.path(QStringLiteral("docs/nivra_downloads.db"))));
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), nullptr);
        DownloadManager manager(&db, Clock::system());
        await(manager.init());
        QCOMPARE(userVersion(db), DownloadDatabase::kSchemaVersion);

        QCOMPARE(db.getAllDownloads().size(), 3);
        // Row 202 must come back as an episode and only as one. If it were also found as a title,
        // the upgrade would have doubled it or left its kind undecided.
        const auto episode = db.getDownload(DownloadKey::episode(202));
        QVERIFY(episode);
        QVERIFY(!db.getDownload(DownloadKey::title(202)));
        QCOMPARE(episode->value(QStringLiteral("status")).toString(), QStringLiteral("completed"));
        QCOMPARE(episode->value(QStringLiteral("created_at")).toLongLong(), 1700000001000);
        QCOMPARE(episode->value(QStringLiteral("file_path")).toString(), episodePath); // kept as stored
        QVERIFY(db.getDownload(DownloadKey::title(101)));
        QVERIFY(db.getDownload(DownloadKey::title(303)));

        // The old table refused a title with the id of a downloaded episode; now both live.
        db.insertDownload(row(DownloadKey::title(202), QStringLiteral("فیلمی دیگر")));
        QCOMPARE(db.getAllDownloads().size(), 4);
        QSqlQuery q(db.db());
        // A rebuilt table doesn't inherit the indexes of the one it replaces, so the status index
        // has to be there by name afterwards.
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name='idx_downloads_status'")));
        QVERIFY(q.next());
        // In LIKE the underscore stands for any one character, so the pattern needs at least one
        // more character after "downloads". The table downloads itself therefore doesn't count,
        // nor does idx_downloads_status, which begins differently.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'downloads_%'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0); // no leftover table of the rebuild
    }

    void newerFileKeepsItsVersionAndRows()
    {
        TempDir dir;
        QDir().mkpath(dir.path(QStringLiteral("docs")));
        QVERIFY(copyFixture(QStringLiteral("downloads_v9_future.db"), dir.path(QStringLiteral("docs/nivra_downloads.db"))));
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), nullptr);
        DownloadManager manager(&db, Clock::system());
        await(manager.init());
        // The version stays at 9 instead of being set down to kSchemaVersion, so the build that
        // wrote the file still recognises it.
        QCOMPARE(userVersion(db), 9);
        // Nothing rebuilt: the newer build's rows are read as they are.
        const auto r = db.getDownload(DownloadKey::title(202));
        QVERIFY(r);
        // Id 202 is read as a title here although it has series id 77: no kind is worked out for
        // the rows of a newer file.
        QCOMPARE(r->value(QStringLiteral("series_id")).toLongLong(), 77);
        QCOMPARE(db.getDownload(DownloadKey::title(101))->value(QStringLiteral("status")).toString(), QStringLiteral("paused"));
    }

    void failedRebuildLeavesTheFileAsItWas()
    {
        // A version-2 file whose table has a row that breaks the new NOT NULL title: the
        // rebuild must roll back as a whole, never leave half a table.
        TempDir dir;
        QDir().mkpath(dir.path(QStringLiteral("docs")));
        const QString path = dir.path(QStringLiteral("docs/nivra_downloads.db"));
        {
            // The inner block ends the life of the query and the connection handle. Qt wants both
            // gone before removeDatabase() is called for that connection name.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            QSqlQuery q(raw);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE downloads (id INTEGER PRIMARY KEY AUTOINCREMENT, movie_id INTEGER NOT NULL UNIQUE, title TEXT)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO downloads (movie_id, title) VALUES (1, NULL)")));
            // Marks the file as version 2, so that opening it starts the upgrade.
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 2")));
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), nullptr);
        // The constructor stands outside the check, so the error has to come from db().
        QVERIFY_THROWS_EXCEPTION(DownloadDbError, db.db());
        // A second connection of its own reads the file directly, without DownloadDatabase in
        // between. Version 2 and the one row with its missing title must both still be there.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw2"));
        raw.setDatabaseName(path);
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM downloads")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        q.finish();
        raw.close();
    }
};

// Starts a core application without a GUI. The moc include below is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDownloadSchema)
#include "test_download_schema.moc"
