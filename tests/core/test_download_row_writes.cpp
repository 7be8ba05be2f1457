// Progress ticks are written on a thread of their own while state changes are written on the
// UI's connection: these tests catch a tick that lands after a state, or one that is lost
// when the app quits with ticks still waiting. The rows are read back from the real file.

#include "data/download/download_database.h"
#include "data/download/download_manager.h"
#include "data/download/download_row_writer.h"
#include "data/download/download_transfer.h"
#include "foundation/clock.h"
#include "foundation/preferences.h"
#include "fake_clock.h"
#include "scripted_file_server.h"
#include "test_support.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace nivra::test;

namespace {
constexpr qint64 kFileSize = 1536 * 1024;
constexpr qint64 kHoldAt = 262144;

const QString kStatus = QStringLiteral("status");
const QString kDownloaded = QStringLiteral("downloaded_bytes");
const QString kFileSizeColumn = QStringLiteral("file_size");
const QString kProgress = QStringLiteral("progress");
const QString kSpeed = QStringLiteral("speed_bps");
const QString kEta = QStringLiteral("eta_seconds");

QVariantMap newRow(const DownloadKey &key)
{
    return {{QStringLiteral("movie_id"), key.id}, {QStringLiteral("kind"), key.kindText()},
            {QStringLiteral("title"), QStringLiteral("عنوان")}, {kStatus, QStringLiteral("downloading")},
            {QStringLiteral("created_at"), key.id}};
}

QVariantMap tick(qint64 received)
{
    return {{kDownloaded, received}, {kFileSizeColumn, kFileSize}, {kProgress, double(received) / double(kFileSize)},
            {kSpeed, 2000000}, {kEta, 7}};
}

// The database of one test, and a row for each key.
struct Rows
{
    Rows(const TempDir &dir, const QList<DownloadKey> &keys)
        : db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs)
    {
        for (const auto &key : keys)
            db.insertDownload(newRow(key));
    }
    QVariantMap row(const DownloadKey &key) { return db.getDownload(key).value_or(QVariantMap{}); }

    Preferences prefs;
    DownloadDatabase db;
};

// Preferences, database and engine over a temporary folder; the engine can be ended (the
// app quitting) while the database stays to be read.
struct Engine
{
    Engine(const TempDir &dir, Clock *clock)
        : db(dir.path(QStringLiteral("docs")), dir.path(QStringLiteral("support")), &prefs)
        , manager(std::make_unique<DownloadManager>(&db, clock))
    {
        prefs.setString(QStringLiteral("nivra_download_dir_v1"), dir.path(QStringLiteral("films")));
        await(manager->init());
    }
    QVariantMap row(const DownloadKey &key) { return db.getDownload(key).value_or(QVariantMap{}); }

    Preferences prefs;
    DownloadDatabase db;
    std::unique_ptr<DownloadManager> manager;
};

enum class After { Pause, Quit, Completion };
} // namespace

class TestDownloadRowWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Quitting right after a burst of ticks: every row holds its last tick.
    void quittingWritesTheWaitingTicks()
    {
        TempDir dir;
        const QList<DownloadKey> keys{DownloadKey::title(1), DownloadKey::episode(1), DownloadKey::title(2)};
        Rows rows(dir, keys);
        auto writer = std::make_unique<DownloadRowWriter>(rows.db.filePath());
        QHash<DownloadKey, qint64> last;
        for (qint64 i = 1; i <= 300; ++i) {
            const auto &key = keys[int(i % keys.size())];
            last[key] = i * 1000;
            writer->post(key, tick(last[key]));
        }
        writer.reset();
        for (const auto &key : keys) {
            QCOMPARE(rows.row(key).value(kDownloaded).toLongLong(), last[key]);
            QCOMPARE(rows.row(key).value(kStatus).toString(), QStringLiteral("downloading"));
        }
    }

    // The engine matches reports to its newest tick of each row by ticket: a row's newest
    // ticket is reported once it is written, and every report is of a written tick.
    void reportsNameEachRowsNewestTicket()
    {
        TempDir dir;
        const QList<DownloadKey> keys{DownloadKey::title(3), DownloadKey::episode(4)};
        Rows rows(dir, keys);
        DownloadRowWriter writer(rows.db.filePath());
        QHash<DownloadKey, quint64> newest;
        for (qint64 i = 1; i <= 50; ++i) {
            for (const auto &key : keys)
                newest[key] = writer.post(key, tick(i * 1000));
        }
        writer.flush();
        QHash<DownloadKey, quint64> reported;
        QObject::connect(&writer, &DownloadRowWriter::written, this, [&](const QList<DownloadRowWriter::Outcome> &outcomes) {
            for (const auto &o : outcomes) {
                QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
                reported[o.key] = std::max(reported.value(o.key), o.ticket);
            }
        });
        QVERIFY(runQueuedCalls());
        QCOMPARE(reported, newest);
        for (const auto &key : keys)
            QCOMPARE(rows.row(key).value(kDownloaded).toLongLong(), 50000);
    }

    // The engine's state writes against the tick just before them: the row on disk must end
    // with the state, and with the tick's bytes where the state does not name its own.
    void stateRightAfterATick_data()
    {
        QTest::addColumn<After>("after");
        QTest::addColumn<QString>("status");
        QTest::newRow("paused in the tick's own signal") << After::Pause << QStringLiteral("paused");
        QTest::newRow("the app quits with the tick waiting") << After::Quit << QStringLiteral("downloading");
        QTest::newRow("completion right after the last tick") << After::Completion << QStringLiteral("completed");
    }
    void stateRightAfterATick()
    {
        QFETCH(After, after);
        QFETCH(QString, status);
        TempDir dir;
        FakeClock clock;
        ScriptedFileServer server(kFileSize);
        // Completion: the file runs to its end right after the tick; else it stops again.
        server.setHoldPoints(after == After::Completion ? QList<qint64>{kHoldAt} : QList<qint64>{kHoldAt, 2 * kHoldAt});
        Engine engine(dir, &clock);
        const auto key = DownloadKey::episode(31);
        QCOMPARE(await(engine.manager->startDownload(server.url(QStringLiteral("hold")), key, QString(), QStringLiteral("720p"), 9,
                                                     QStringLiteral("عنوان"))),
                 StartResult::Started);
        auto *transfer = engine.manager->findChild<DownloadTransfer *>();
        QVERIFY(transfer);
        const QString path = engine.row(key).value(QStringLiteral("file_path")).toString();
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), kHoldAt, 10000);

        // Connected after the engine's own handler: this runs once the tick is posted.
        std::optional<DownloadTransfer::Progress> seen;
        connect(transfer, &DownloadTransfer::progressed, this, [&](const DownloadTransfer::Progress &p) {
            if (seen)
                return;
            seen = p;
            if (after == After::Pause) {
                auto pausing = engine.manager->pauseDownload(key);
                Q_UNUSED(pausing);
            }
        });
        QSignalSpy ticks(transfer, &DownloadTransfer::progressed);
        clock.advance(500);
        server.release();
        QVERIFY(ticks.wait(10000));
        QVERIFY(seen);
        QVERIFY(seen->received > kHoldAt);
        if (after == After::Pause)
            QTRY_VERIFY_WITH_TIMEOUT(!engine.manager->isTransferring(key), 10000);
        if (after == After::Completion)
            QTRY_VERIFY_WITH_TIMEOUT(!engine.manager->isTransferring(key), 10000);
        engine.manager.reset();

        const QVariantMap row = engine.row(key);
        QCOMPARE(row.value(kStatus).toString(), status);
        if (after == After::Completion) {
            QCOMPARE(row.value(kDownloaded).toLongLong(), kFileSize);
            QCOMPARE(row.value(kProgress).toDouble(), 1.0);
        } else {
            QCOMPARE(row.value(kDownloaded).toLongLong(), seen->received);
            QCOMPARE(row.value(kProgress).toDouble(), seen->progress);
        }
        QCOMPARE(row.value(kFileSizeColumn).toLongLong(), kFileSize);
        QCOMPARE(row.value(kSpeed).toLongLong(), after == After::Quit ? seen->speedBps : 0);
        QCOMPARE(row.value(kEta).toLongLong(), after == After::Quit ? seen->etaSeconds : 0);
    }

    // A state written while holding the row wins over a tick that was still waiting.
    void aHeldRowTakesNoWaitingTick()
    {
        TempDir dir;
        const auto key = DownloadKey::episode(5);
        const auto other = DownloadKey::title(5);
        Rows rows(dir, {key, other});
        auto writer = std::make_unique<DownloadRowWriter>(rows.db.filePath());
        writer->post(key, tick(400000));
        writer->post(other, tick(500000));
        {
            const auto hold = writer->hold(key);
            rows.db.updateDownload(key, {{kStatus, QStringLiteral("paused")}, {kDownloaded, 300000}, {kSpeed, 0}, {kEta, 0}});
        }
        writer->flush();
        writer.reset();
        const QVariantMap held = rows.row(key);
        QCOMPARE(held.value(kStatus).toString(), QStringLiteral("paused"));
        QCOMPARE(held.value(kDownloaded).toLongLong(), 300000);
        QCOMPARE(held.value(kSpeed).toLongLong(), 0);
        // The other row's tick is not held up by it.
        QCOMPARE(rows.row(other).value(kDownloaded).toLongLong(), 500000);
    }
};

QTEST_GUILESS_MAIN(TestDownloadRowWrites)
#include "test_download_row_writes.moc"
