#include "data/download/download_database.h"
#include "foundation/file_set_aside.h"
#include "foundation/preferences.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace nivra::test;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariantMap row(qint64 id)
{
    return {{QStringLiteral("movie_id"), id}, {QStringLiteral("kind"), QStringLiteral("title")},
            {QStringLiteral("title"), QStringLiteral("فیلم %1").arg(id)}, {QStringLiteral("status"), QStringLiteral("completed")},
            {QStringLiteral("progress"), 1.0}, {QStringLiteral("file_path"), QStringLiteral("/x/%1.mp4").arg(id)}};
}

} // namespace

// Files that cannot be read are set aside only when they are really damaged, and never over an
// earlier copy; a healthy file that is merely busy or out of reach is left alone.
class TestDamagedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backupNamesNeverOverwrite()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("prefs.json"));
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T10:20:30Z"), Qt::ISODate);
        QStringList backups;
        for (int i = 0; i < 3; ++i) {
            writeFile(path, QByteArray("broken ") + QByteArray::number(i));
            const QString backup = FileSetAside::moveAside(path, {}, now);
            QVERIFY(!backup.isEmpty());
            backups << backup;
        }
        QCOMPARE(backups, (QStringList{path + ".corrupt-20260301-102030", path + ".corrupt-20260301-102030-2",
                                       path + ".corrupt-20260301-102030-3"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(backups.at(i)), QByteArray("broken ") + QByteArray::number(i));
    }

    void preferencesKeepEveryDamagedCopy()
    {
        TempDir dir;
        const QString path = dir.path(QStringLiteral("preferences.json"));
        QStringList backups;
        for (const QByteArray &text : {QByteArray("{not json"), QByteArray("[1, 2]")}) {
            writeFile(path, text);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not read")));
            Preferences prefs(path);
            backups << prefs.backupPath();
            QCOMPARE(readFile(prefs.backupPath()), text);
        }
        // Read within the same second, the two copies still have two names.
        QVERIFY(backups.at(0) != backups.at(1));
    }

    // A damaged file whose newest rows sit in its write-ahead log: the set-aside copy keeps the
    // log as it was, so those rows can still be recovered from it.
    void damagedDatabaseIsSetAsideWithItsLog()
    {
        TempDir dir;
        const QString made = dir.path(QStringLiteral("made"));
        {
            DownloadDatabase maker(made, dir.path(QStringLiteral("support")), nullptr);
            maker.insertDownload(row(1));
        }
        const QString madePath = made + QStringLiteral("/nivra_downloads.db");
        const QString docs = dir.path(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(docs));
        const QString path = docs + QStringLiteral("/nivra_downloads.db");
        {
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            writer.setDatabaseName(madePath);
            QVERIFY(writer.open());
            QSqlQuery q(writer);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            q.finish();
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0")));
            QVERIFY(q.exec(QStringLiteral("UPDATE downloads SET title = 'در لاگ' WHERE movie_id = 1")));
            // Copied while the writer is open: the update exists only in the log.
            for (const char *suffix : {"", "-wal", "-shm"})
                QVERIFY(QFile::copy(madePath + suffix, path + suffix));
            q.finish();
            writer.close();
            writer = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        }
        const QByteArray log = readFile(path + "-wal");
        QVERIFY(!log.isEmpty());
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("damaged header!!");
        }

        DownloadDatabase db(docs, dir.path(QStringLiteral("support")), nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("database file is damaged")));
        QVERIFY(db.getAllDownloads().isEmpty());
        const QString backup = db.corruptBackupPath();
        QVERIFY(!backup.isEmpty());
        QCOMPARE(readFile(backup + "-wal"), log);
        QVERIFY(QDir(docs).entryList({QStringLiteral("*.probe")}, QDir::Files).isEmpty());

        // Mend the header of the copy: the row as the log has it comes back.
        const QString mended = dir.path(QStringLiteral("mended.db"));
        QVERIFY(QFile::copy(backup, mended));
        QVERIFY(QFile::copy(backup + "-wal", mended + "-wal"));
        {
            QFile f(mended);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write(QByteArray("SQLite format 3\0", 16));
        }
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
            reader.setDatabaseName(mended);
            QVERIFY(reader.open());
            QSqlQuery q(reader);
            QVERIFY2(q.exec(QStringLiteral("SELECT title FROM downloads WHERE movie_id = 1")), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("در لاگ"));
            q.finish();
            reader.close();
            reader = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        }

        // The fresh database works.
        db.insertDownload(row(2));
        QCOMPARE(db.getAllDownloads().size(), 1);
    }

    // A database another process holds locked is healthy: it is neither moved nor replaced,
    // the caller learns of the failure, and a later use opens it with every row.
    void lockedDatabaseIsLeftAloneAndOpenedLater()
    {
        TempDir dir;
        const QString docs = dir.path(QStringLiteral("docs"));
        {
            DownloadDatabase first(docs, dir.path(QStringLiteral("support")), nullptr);
            first.insertDownload(row(7));
        }
        const QString path = docs + QStringLiteral("/nivra_downloads.db");
        {
            // Back to a rollback journal, so an exclusive lock keeps readers out as it does
            // for another program's transaction.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
            q.finish();
            QVERIFY(q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
            q.finish();
            QVERIFY2(q.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("UPDATE downloads SET title = title")));

            DownloadDatabase second(docs, dir.path(QStringLiteral("support")), nullptr);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot open the database")));
            QVERIFY_THROWS_EXCEPTION(DownloadDbError, second.db());
            QVERIFY(second.corruptBackupPath().isEmpty());
            QVERIFY(QDir(docs).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files).isEmpty());

            QVERIFY(q.exec(QStringLiteral("COMMIT")));
            q.finish();
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));

            QCOMPARE(second.getAllDownloads().size(), 1);
        }
    }

    // A path that cannot be opened at all (here a folder in the file's place; a file without
    // permissions behaves the same for a user that is not root) is not taken for damage.
    void unopenableDatabaseIsNotMovedAside()
    {
        TempDir dir;
        const QString docs = dir.path(QStringLiteral("docs"));
        QVERIFY(QDir().mkpath(docs + QStringLiteral("/nivra_downloads.db")));
        DownloadDatabase db(docs, dir.path(QStringLiteral("support")), nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot open the database")));
        QVERIFY_THROWS_EXCEPTION(DownloadDbError, db.db());
        QVERIFY(QFileInfo(docs + QStringLiteral("/nivra_downloads.db")).isDir());
        QVERIFY(db.corruptBackupPath().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "test_damaged_files.moc"
