#include "download_row_writer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <chrono>

DownloadRowWriter::DownloadRowWriter(QString databasePath, QObject *parent)
    : QObject(parent)
    , m_path(std::move(databasePath))
    , m_connectionName(QStringLiteral("nivra_download_rows_") + QUuid::createUuid().toString(QUuid::Id128))
{
    qRegisterMetaType<QList<DownloadRowWriter::Outcome>>();
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("nivra-download-rows"));
    // Not below the UI thread: a state write waits for the writer's commit in progress.
    m_thread->start();
}

DownloadRowWriter::~DownloadRowWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // The thread writes what is waiting before it ends: the rows on disk are the last ticks.
    m_thread->wait();
    delete m_thread;
}

quint64 DownloadRowWriter::post(const DownloadKey &key, const QVariantMap &columns)
{
    quint64 ticket = 0;
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        ticket = ++m_lastTicket;
        first = m_queue.isEmpty();
        auto it = std::find_if(m_queue.begin(), m_queue.end(), [&](const Tick &t) { return t.key == key; });
        if (it == m_queue.end()) {
            m_queue.append({key, ticket, columns});
        } else {
            it->ticket = ticket;
            for (auto c = columns.cbegin(); c != columns.cend(); ++c)
                it->columns.insert(c.key(), c.value());
        }
    }
    if (first)
        m_wake.notify_one();
    return ticket;
}

DownloadRowWriter::Hold DownloadRowWriter::hold(const DownloadKey &key)
{
    std::unique_lock writing(m_writing);
    {
        std::lock_guard lock(m_mutex);
        m_queue.removeIf([&](const Tick &t) { return t.key == key; });
    }
    return Hold(std::move(writing));
}

void DownloadRowWriter::flush()
{
    std::unique_lock lock(m_mutex);
    ++m_flushes;
    m_wake.notify_all();
    m_idle.wait(lock, [this] { return m_queue.isEmpty() && !m_busy; });
    --m_flushes;
}

void DownloadRowWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.isEmpty(); });
        // Ticks of several downloads arrive close together: a short gathering writes them
        // in one commit.
        if (!m_stop && m_flushes == 0)
            m_wake.wait_for(lock, std::chrono::milliseconds(kGatherMs), [this] { return m_stop || m_flushes > 0; });
        if (m_queue.isEmpty()) {
            if (m_stop)
                break;
            continue;
        }
        // A caller that holds a row keeps the writer out; taking the batch only after
        // entering means a row it held is never written from a stale batch.
        lock.unlock();
        std::unique_lock writing(m_writing);
        lock.lock();
        QList<Tick> batch;
        batch.swap(m_queue);
        m_busy = !batch.isEmpty();
        lock.unlock();
        QList<Outcome> outcomes;
        if (!batch.isEmpty())
            outcomes = write(std::move(batch));
        writing.unlock();
        // The log is copied back into the database here, on this thread and outside the
        // row lock, never inside a commit of the UI's connection (where SQLite's own
        // checkpoint would run, now and then, for the tens of milliseconds it takes).
        if (++m_batches % kCheckpointEvery == 0)
            checkpoint();
        if (!outcomes.isEmpty()) {
            QMetaObject::invokeMethod(this, [this, outcomes] { Q_EMIT written(outcomes); }, Qt::QueuedConnection);
        }
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    m_idle.notify_all();
    lock.unlock();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void DownloadRowWriter::checkpoint()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return;
    // Passive: copies what no reader still needs and waits for nobody.
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

QList<DownloadRowWriter::Outcome> DownloadRowWriter::write(QList<Tick> batch)
{
    QList<Outcome> outcomes;
    outcomes.reserve(batch.size());
    const auto refuseAll = [&](const QString &error) {
        outcomes.clear();
        for (const Tick &t : std::as_const(batch))
            outcomes.append({t.key, t.ticket, error});
        return outcomes;
    };

    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_path);
        // The UI's connection may be in the middle of its own write: wait for it, as SQLite
        // lets one writer in at a time.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db.isOpen()) {
        if (!db.open())
            return refuseAll(db.lastError().text());
        // As the UI's connection: the log is synced at checkpoints only, which this thread
        // runs itself (see run()).
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.exec(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    }
    if (!db.transaction())
        return refuseAll(db.lastError().text());
    for (const Tick &t : std::as_const(batch)) {
        QString error;
        try {
            DownloadDatabase::updateDownloadOn(db, t.key, t.columns);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        outcomes.append({t.key, t.ticket, error});
    }
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        return refuseAll(error);
    }
    return outcomes;
}
