/*
 * Tests the SQLite store behind downloads and the folder setting that goes with it, against real
 * files in a temporary directory. The helpers query the connection directly for its columns and
 * schema version, so the schema checks don't depend on the row methods they sit beside. Older and
 * damaged files are put in place before a DownloadDatabase is built on them, then a
 * DownloadManager is initialised over it and the result is read back. The remaining tests drive
 * the row operations and the choice of download folder without a manager.
 */
#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

using namespace nivra::test;

namespace {
QStringList tableColumns(DownloadDatabase &db)
{
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("PRAGMA table_info(downloads)"));
    QStringList names;
    while (q.next())
        names << q.value(1).toString();
    return names;
}
// SQLite reports 0 for a file whose version was never set, so -1 stands apart as "the query gave
// no row".
int userVersion(DownloadDatabase &db)
{
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : -1;
}
// Sets four columns and leaves the rest to their defaults. The kind is among those left out, and
// rows made here are later found through DownloadKey::title, so that lookup also covers the
// default kind.
QVariantMap row(qint64 movieId, const QString &title, const QString &status, qint64 createdAt)
{
    return {{QStringLiteral("movie_id"), movieId},
            {QStringLiteral("title"), title},
            {QStringLiteral("status"), status},
            {QStringLiteral("created_at"), createdAt}};
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. Each test has its own TempDir, declared first so that it outlives the
// database opened inside it.
class TestDownloadDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshDatabaseHasTableIndexAndVersion()
    {
        TempDir dir;
        // Declared before the database because the database is handed its address; locals are
        // destroyed in reverse order, so the pointer stays valid for the whole life of db.
        Preferences prefs;
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs);
        QCOMPARE(tableColumns(db), DownloadDatabase::columns());
        QCOMPARE(userVersion(db), 3);
        QSqlQuery q(db.db());
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name='idx_downloads_status'")));
        QVERIFY(q.next());
        QVERIFY(QFile::exists(dir.path(QStringLiteral("docs/nivra_downloads.db"))));
    }

    void rowOperations()
    {
        TempDir dir;
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), nullptr);
        QVERIFY(db.getAllDownloads().isEmpty());
        QVERIFY(db.getAllDownloads(QStringLiteral("completed")).isEmpty());

        // The created_at values 100, 300 and 200 don't follow the order of insertion. Newest first
        // must give ids 2, 3, 1, which neither insertion order nor id order would produce.
        db.insertDownload(row(1, QStringLiteral("اول"), QStringLiteral("completed"), 100));
        db.insertDownload(row(2, QStringLiteral("دوم"), QStringLiteral("paused"), 300));
        // The quote and the SQL in this title must come back unchanged below, which holds only if
        // the title is treated as a value and not as part of the statement.
        db.insertDownload(row(3, QStringLiteral("Third'); DROP TABLE downloads;--"), QStringLiteral("completed"), 200));
        // Id 2 is already taken for this kind, so the insert must throw. The count of three that
        // follows shows that the refused row left nothing behind.
        QVERIFY_THROWS_EXCEPTION(DownloadDbError, db.insertDownload(row(2, QStringLiteral("again"), QStringLiteral("pending"), 1)));

        const QVariantList all = db.getAllDownloads();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].toMap()[QStringLiteral("movie_id")].toLongLong(), 2); // newest first
        QCOMPARE(all[2].toMap()[QStringLiteral("movie_id")].toLongLong(), 1);
        // "all" works as no filter, not as a status to match; the whole list, order included, must
        // equal the unfiltered one.
        QCOMPARE(db.getAllDownloads(QStringLiteral("all")), all);
        QCOMPARE(db.getAllDownloads(QStringLiteral("completed")).size(), 2);

        auto r = db.getDownload(DownloadKey::title(3));
        QVERIFY(r);
        QCOMPARE((*r)[QStringLiteral("title")].toString(), QStringLiteral("Third'); DROP TABLE downloads;--"));
        QCOMPARE((*r)[QStringLiteral("quality")].toString(), QString()); // defaults fill in
        // Checks the stored type and not only the value: a column that was never set still has to
        // arrive as a double or a 64-bit integer.
        QCOMPARE((*r)[QStringLiteral("progress")].typeId(), QMetaType::Double);
        QCOMPARE((*r)[QStringLiteral("file_size")].typeId(), QMetaType::LongLong);

        // Update and delete return the number of rows they touched, so an unknown key such as 99
        // gives 0 and is no error.
        QCOMPARE(db.updateDownload(DownloadKey::title(3), {{QStringLiteral("progress"), 0.5}, {QStringLiteral("status"), QStringLiteral("paused")}}), 1);
        QCOMPARE(db.getDownload(DownloadKey::title(3))->value(QStringLiteral("progress")).toDouble(), 0.5);
        QCOMPARE(db.updateDownload(DownloadKey::title(99), {{QStringLiteral("status"), QStringLiteral("paused")}}), 0);
        QCOMPARE(db.deleteDownload(DownloadKey::title(99)), 0);
        QCOMPARE(db.deleteDownload(DownloadKey::title(1)), 1);
        QVERIFY(!db.getDownload(DownloadKey::title(1)));
        // A column name can't be bound as a parameter the way a value can, so a key that isn't a
        // plain column name has to be refused with an exception.
        QVERIFY_THROWS_EXCEPTION(DownloadDbError, db.updateDownload(DownloadKey::title(2), {{QStringLiteral("status = 'x' --"), 1}}));
    }

    void olderFilesAreMigrated_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("versionAfter");
        QTest::newRow("version 1 gains series_id") << "downloads_v1.db" << 3;
        QTest::newRow("early table at version 2 gains columns") << "downloads_v2_early_columns.db" << 3;
        QTest::newRow("current version with an older table gains columns") << "downloads_v3_future.db" << 3;
        QTest::newRow("version 2 is rebuilt keyed by kind") << "downloads_v2.db" << 3;
        // The version stays at 9, yet this file goes through the same column and row checks as the
        // others.
        QTest::newRow("newer build's file is not downgraded") << "downloads_v9_future.db" << 9;
    }

    void olderFilesAreMigrated()
    {
        QFETCH(QString, fixture);
        QFETCH(int, versionAfter);
        TempDir dir;
        // The folder must exist before the copy, and the copy must be there before the database is
        // built, or a fresh empty file would be tested instead.
        QDir().mkpath(dir.path(QStringLiteral("docs")));
        QVERIFY(copyFixture(fixture, dir.path(QStringLiteral("docs/nivra_downloads.db"))));
        Preferences prefs;
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs);
        DownloadManager manager(&db, Clock::system());
        await(manager.init());

        const QStringList cols = tableColumns(db);
        // The names are plain char strings because QVERIFY2 takes one as its message, so a failure
        // names the missing column.
        for (const auto &c : {"download_url", "subtitle_path", "current_position", "error", "series_id"})
            QVERIFY2(cols.contains(QLatin1String(c)), c);
        QCOMPARE(userVersion(db), versionAfter);

        const QVariantList rows = await(manager.getDownloads());
        QCOMPARE(rows.size(), 3);
        QStringList statuses;
        for (const auto &r : rows)
            statuses << r.toMap()[QStringLiteral("status")].toString();
        QVERIFY(!statuses.contains(QStringLiteral("downloading")));
        auto interrupted = db.getDownload(DownloadKey::title(101));
        QCOMPARE(interrupted->value(QStringLiteral("status")).toString(), QStringLiteral("paused"));
        // A fixture without these columns must still give usable values after migration: 0 for the
        // series and an empty error, while the title it already had survives.
        QCOMPARE(interrupted->value(QStringLiteral("series_id")).toLongLong(), 0);
        QCOMPARE(interrupted->value(QStringLiteral("error")).toString(), QString());
        QCOMPARE(interrupted->value(QStringLiteral("title")).toString(), QStringLiteral("اینسپشن"));
    }

    void corruptFileIsKeptAsideAndReplaced()
    {
        TempDir dir;
        QDir().mkpath(dir.path(QStringLiteral("docs")));
        const QString path = dir.path(QStringLiteral("docs/nivra_downloads.db"));
        QVERIFY(copyFixture(QStringLiteral("corrupt.db"), path));
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), nullptr);
        // Has to be registered before the warning is printed, and the test fails if the warning
        // never comes. Standing after the constructor, it also fixes that the damage is reported
        // from init() onwards, not while db is being built.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("database file is damaged")));
        DownloadManager manager(&db, Clock::system());
        await(manager.init());
        QVERIFY(!db.corruptBackupPath().isEmpty());
        QFile backup(db.corruptBackupPath());
        QVERIFY(backup.open(QIODevice::ReadOnly));
        QVERIFY(backup.readAll().startsWith("this is not a database"));
        QVERIFY(db.getAllDownloads().isEmpty());
        // The replacement must be a working database, not just an empty list in place of an error.
        db.insertDownload(row(5, QStringLiteral("x"), QStringLiteral("pending"), 1));
        QCOMPARE(db.getAllDownloads().size(), 1);
    }

    void downloadFolder()
    {
        TempDir dir;
        Preferences prefs;
        DownloadDatabase db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs);
        QVERIFY(!db.customDownloadsDir());
        QCOMPARE(db.downloadsDir(), dir.path(QStringLiteral("support/downloads")));

        prefs.setString(QStringLiteral("nivra_download_dir_v1"), QStringLiteral("   "));
        QVERIFY(!db.customDownloadsDir()); // spaces only count as no folder

        const QString chosen = dir.path(QStringLiteral("my films/نیورا"));
        // The surrounding spaces are dropped before the path is stored, while the space inside "my
        // films" and the non-Latin name are kept. The folder is created as well.
        QVERIFY(db.setCustomDownloadsDir(QStringLiteral("  ") + chosen + QStringLiteral(" ")));
        QCOMPARE(db.customDownloadsDir(), chosen);
        QCOMPARE(db.downloadsDir(), chosen);
        QVERIFY(QDir(chosen).exists());

        // A folder that cannot be created (its parent is a file) falls back to the default.
        QFile blocker(dir.path(QStringLiteral("afile")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        db.setCustomDownloadsDir(dir.path(QStringLiteral("afile/sub")));
        QCOMPARE(db.downloadsDir(), dir.path(QStringLiteral("support/downloads")));
    }
};

QTEST_GUILESS_MAIN(TestDownloadDatabase)
#include "test_download_database.moc"
