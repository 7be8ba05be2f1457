#include "download_database.h"

#include "foundation/file_set_aside.h"

#include "foundation/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QUuid>

Q_LOGGING_CATEGORY(lcDownloadDb, "nivra.downloads.db")

namespace {

struct ColumnDef
{
    const char *name;
    const char *sql;
    QMetaType::Type type;
};

// Columns in table order.
const ColumnDef kColumns[] = {
    {"id", "id INTEGER PRIMARY KEY AUTOINCREMENT", QMetaType::LongLong},
    {"movie_id", "movie_id INTEGER NOT NULL", QMetaType::LongLong},
    {"title", "title TEXT NOT NULL", QMetaType::QString},
    {"poster_url", "poster_url TEXT DEFAULT ''", QMetaType::QString},
    {"quality", "quality TEXT DEFAULT ''", QMetaType::QString},
    {"download_url", "download_url TEXT DEFAULT ''", QMetaType::QString},
    {"file_path", "file_path TEXT DEFAULT ''", QMetaType::QString},
    {"subtitle_path", "subtitle_path TEXT DEFAULT ''", QMetaType::QString},
    {"file_size", "file_size INTEGER DEFAULT 0", QMetaType::LongLong},
    {"downloaded_bytes", "downloaded_bytes INTEGER DEFAULT 0", QMetaType::LongLong},
    {"duration", "duration INTEGER DEFAULT 0", QMetaType::LongLong},
    {"status", "status TEXT DEFAULT 'pending'", QMetaType::QString},
    {"progress", "progress REAL DEFAULT 0.0", QMetaType::Double},
    {"speed_bps", "speed_bps INTEGER DEFAULT 0", QMetaType::LongLong},
    {"eta_seconds", "eta_seconds INTEGER DEFAULT 0", QMetaType::LongLong},
    {"current_position", "current_position INTEGER DEFAULT 0", QMetaType::LongLong},
    {"created_at", "created_at INTEGER DEFAULT 0", QMetaType::LongLong},
    {"completed_at", "completed_at INTEGER DEFAULT 0", QMetaType::LongLong},
    {"error", "error TEXT DEFAULT ''", QMetaType::QString},
    {"series_id", "series_id INTEGER DEFAULT 0", QMetaType::LongLong},
    {"kind", "kind TEXT NOT NULL DEFAULT 'title'", QMetaType::QString},
};

// Columns that older tables may lack, with the statement that adds each (in this order).
const std::pair<const char *, const char *> kRepairColumns[] = {
    {"download_url", "ALTER TABLE downloads ADD COLUMN download_url TEXT DEFAULT ''"},
    {"subtitle_path", "ALTER TABLE downloads ADD COLUMN subtitle_path TEXT DEFAULT ''"},
    {"current_position", "ALTER TABLE downloads ADD COLUMN current_position INTEGER DEFAULT 0"},
    {"error", "ALTER TABLE downloads ADD COLUMN error TEXT DEFAULT ''"},
    {"series_id", "ALTER TABLE downloads ADD COLUMN series_id INTEGER DEFAULT 0"},
    // Only a file of a newer build can lack it at the current version; rows then read as titles.
    {"kind", "ALTER TABLE downloads ADD COLUMN kind TEXT NOT NULL DEFAULT 'title'"},
};

// How the title of an episode download is written (" فصل " season " قسمت " episode); rows of
// builds that did not store the kind are recognised as episodes by it, or by a series id.
const QRegularExpression &episodeTitlePattern()
{
    static const QRegularExpression re(QStringLiteral("\\sفصل\\s*[0-9۰-۹]+\\s*قسمت\\s*[0-9۰-۹]+\\s*$"));
    return re;
}

const ColumnDef *columnDef(const QString &name)
{
    for (const auto &c : kColumns) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

void exec(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        throw DownloadDbError(QStringLiteral("%1: %2").arg(sql, q.lastError().text()).toStdString());
}

void execPrepared(QSqlQuery &q)
{
    if (!q.exec())
        throw DownloadDbError(QStringLiteral("%1: %2").arg(q.lastQuery(), q.lastError().text()).toStdString());
}

QStringList tableColumns(QSqlDatabase &db)
{
    QSqlQuery q(db);
    exec(q, QStringLiteral("PRAGMA table_info(downloads)"));
    QStringList names;
    while (q.next())
        names << q.value(QStringLiteral("name")).toString();
    return names;
}

} // namespace

QString downloadKindText(DownloadKind kind)
{
    return kind == DownloadKind::Episode ? QStringLiteral("episode") : QStringLiteral("title");
}

DownloadKind downloadKindFromText(const QString &text)
{
    return text == QLatin1String("episode") ? DownloadKind::Episode : DownloadKind::Title;
}

DownloadKey DownloadKey::fromRow(const QVariantMap &row)
{
    return {downloadKindFromText(row.value(QStringLiteral("kind")).toString()),
            row.value(QStringLiteral("movie_id")).toLongLong()};
}

QString DownloadKey::kindText() const
{
    return downloadKindText(kind);
}

QString DownloadKey::toString() const
{
    return kindText() + u':' + QString::number(id);
}

DownloadDatabase::DownloadDatabase(QString documentsDir, QString supportDir, Preferences *prefs)
    : m_documentsDir(std::move(documentsDir))
    , m_supportDir(std::move(supportDir))
    , m_prefs(prefs)
    , m_connectionName(QStringLiteral("nivra_downloads_") + QUuid::createUuid().toString(QUuid::Id128))
{
}

DownloadDatabase::~DownloadDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

const QStringList &DownloadDatabase::columns()
{
    static const QStringList names = [] {
        QStringList n;
        for (const auto &c : kColumns)
            n << QLatin1String(c.name);
        return n;
    }();
    return names;
}

QString DownloadDatabase::createTableSql()
{
    QStringList defs;
    for (const auto &c : kColumns)
        defs << QLatin1String(c.sql);
    defs << QStringLiteral("UNIQUE(kind, movie_id)");
    return QStringLiteral("CREATE TABLE downloads (%1)").arg(defs.join(QStringLiteral(", ")));
}

QString DownloadDatabase::filePath() const
{
    return QDir(m_documentsDir).filePath(QLatin1String(kFileName));
}

namespace {
// SQLite's primary result codes that mean the file itself is damaged, as opposed to busy,
// locked or out of reach (those are tried again later and never set aside).
bool isDamage(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    constexpr int kSqliteCorrupt = 11;
    constexpr int kSqliteNotADb = 26;
    return ok && (code == kSqliteCorrupt || code == kSqliteNotADb);
}
} // namespace

DownloadDatabase::OpenResult DownloadDatabase::openFile(QSqlDatabase &db, QString *error)
{
    db.setDatabaseName(filePath());
    if (!db.open()) {
        *error = db.lastError().text();
        return isDamage(db.lastError()) ? OpenResult::Damaged : OpenResult::Unavailable;
    }
    // A file that is not a database opens fine and fails on the first read.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next()) {
        const QSqlError failure = q.lastError();
        *error = failure.text();
        q.finish();
        db.close();
        return isDamage(failure) ? OpenResult::Damaged : OpenResult::Unavailable;
    }
    const QString verdict = q.value(0).toString();
    if (verdict != QLatin1String("ok")) {
        *error = verdict;
        q.finish();
        db.close();
        return OpenResult::Damaged;
    }
    q.finish();
    // Progress rows are written several times a second: a write-ahead log with syncs only at
    // checkpoints keeps each commit short, lets the UI read while the engine's writer thread
    // commits, and a crash of the app still loses nothing. Where the file system cannot hold a log (some network
    // shares) SQLite keeps its rollback journal and this is a no-op.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return OpenResult::Opened;
}

QSqlDatabase DownloadDatabase::db()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (m_open && db.isOpen())
        return db;
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);

    if (!QDir().mkpath(m_documentsDir))
        throw DownloadDbError("cannot create the folder for the downloads database");

    // SQLite replays or drops a write-ahead log and a hot journal when it first reads the file,
    // even a file it then finds damaged: copies of them are kept until the file has proved
    // readable, so that a damaged file is set aside with the rows committed in its log.
    const QString path = filePath();
    const QStringList companions{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    const QString probe = QStringLiteral(".probe");
    QStringList copied;
    for (const QString &suffix : companions) {
        QFile::remove(path + suffix + probe);
        if (QFile::exists(path + suffix) && QFile::copy(path + suffix, path + suffix + probe))
            copied << suffix;
    }
    const auto dropCopies = [&] {
        for (const QString &suffix : std::as_const(copied))
            QFile::remove(path + suffix + probe);
    };

    QString error;
    const OpenResult opened = openFile(db, &error);
    if (opened != OpenResult::Damaged)
        dropCopies();
    if (opened == OpenResult::Unavailable || (opened == OpenResult::Damaged && !QFile::exists(filePath()))) {
        // Busy, locked by another process or out of reach: the file may be healthy, so it is
        // left as it is and the next use tries again.
        qCWarning(lcDownloadDb).noquote() << "DownloadDatabase: cannot open the database (" + error + "); trying again later";
        throw DownloadDbError(("cannot open the downloads database: " + error).toStdString());
    }
    if (opened == OpenResult::Damaged) {
        // A damaged file must not stop the app: keep it aside for inspection, together with
        // its journal and write-ahead log (rows committed there belong to it), and start fresh.
        QString moveError;
        const QString backup = FileSetAside::moveAside(path, companions, QDateTime::currentDateTimeUtc(), &moveError);
        for (const QString &suffix : std::as_const(copied)) {
            // The copy made before SQLite touched the log is the one that holds its rows.
            QFile::remove(backup + suffix);
            if (backup.isEmpty() || !QFile::rename(path + suffix + probe, backup + suffix))
                QFile::remove(path + suffix + probe);
        }
        if (backup.isEmpty()) {
            qCWarning(lcDownloadDb).noquote() << "DownloadDatabase: the database file is damaged (" + error
                    + ") and could not be set aside: " + moveError;
            throw DownloadDbError(("the downloads database is damaged and could not be set aside: " + moveError).toStdString());
        }
        m_corruptBackup = backup;
        qCWarning(lcDownloadDb).noquote() << "DownloadDatabase: the database file is damaged (" + error
                + "); it was moved to " + m_corruptBackup + " and a fresh database was created";
        if (openFile(db, &error) != OpenResult::Opened)
            throw DownloadDbError(("cannot open the downloads database: " + error).toStdString());
    }
    migrate(db);
    m_open = true;
    return db;
}

void DownloadDatabase::migrate(QSqlDatabase &db)
{
    QSqlQuery q(db);
    exec(q, QStringLiteral("PRAGMA user_version"));
    const int version = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    if (version == kSchemaVersion)
        return;
    if (version > kSchemaVersion) {
        // Downgrading would undo what the newer build relies on; the repair step only adds
        // columns that are missing.
        qCWarning(lcDownloadDb) << "DownloadDatabase: file has schema version" << version
                                << "from a newer build; left at its version";
        return;
    }

    if (!db.transaction())
        throw DownloadDbError(("cannot start the schema transaction: " + db.lastError().text()).toStdString());
    try {
        if (version == 0) {
            exec(q, createTableSql());
            exec(q, QStringLiteral("CREATE INDEX idx_downloads_status ON downloads(status)"));
        } else {
            rebuildKeyedByKind(db);
        }
        exec(q, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        if (!db.commit())
            throw DownloadDbError(db.lastError().text().toStdString());
    } catch (...) {
        db.rollback();
        throw;
    }
}

// Older tables are unique by `movie_id` alone and SQLite cannot change a constraint in
// place: copy every row into a table of the current shape, then swap the tables. Columns an
// old table lacks take their defaults.
void DownloadDatabase::rebuildKeyedByKind(QSqlDatabase &db)
{
    QSqlQuery q(db);
    exec(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='downloads'"));
    const bool hasTable = q.next();
    q.finish();
    if (!hasTable) {
        exec(q, createTableSql());
        exec(q, QStringLiteral("CREATE INDEX idx_downloads_status ON downloads(status)"));
        return;
    }
    const QStringList old = tableColumns(db);
    QStringList common;
    for (const auto &c : columns()) {
        if (c != QLatin1String("kind") && old.contains(c))
            common << c;
    }
    const QString list = common.join(u',');
    const QString kindExpr = old.contains(QLatin1String("series_id"))
            ? QStringLiteral("CASE WHEN series_id > 0 THEN 'episode' ELSE 'title' END")
            : QStringLiteral("'title'");

    exec(q, QString(createTableSql()).replace(QStringLiteral("CREATE TABLE downloads ("),
                                              QStringLiteral("CREATE TABLE downloads_rebuilt (")));
    exec(q, QStringLiteral("INSERT INTO downloads_rebuilt (%1,kind) SELECT %1,%2 FROM downloads").arg(list, kindExpr));
    exec(q, QStringLiteral("DROP TABLE downloads"));
    exec(q, QStringLiteral("ALTER TABLE downloads_rebuilt RENAME TO downloads"));
    exec(q, QStringLiteral("CREATE INDEX idx_downloads_status ON downloads(status)"));

    // Episodes of builds before `series_id` are known only by their title's form.
    exec(q, QStringLiteral("SELECT movie_id, title FROM downloads WHERE kind = 'title' AND series_id = 0"));
    QList<qint64> episodes;
    while (q.next()) {
        if (episodeTitlePattern().match(q.value(1).toString()).hasMatch())
            episodes << q.value(0).toLongLong();
    }
    q.finish();
    for (qint64 id : episodes) {
        q.prepare(QStringLiteral("UPDATE downloads SET kind = 'episode' WHERE kind = 'title' AND movie_id = ?"));
        q.addBindValue(id);
        execPrepared(q);
    }
    qCInfo(lcDownloadDb).noquote() << "DownloadDatabase: table rebuilt keyed by kind;" << episodes.size()
                                   << "episode row(s) recognised by title";
}

void DownloadDatabase::repairTable()
{
    try {
        QSqlDatabase d = db();
        QSqlQuery q(d);
        exec(q, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='downloads'"));
        if (!q.next()) {
            exec(q, createTableSql());
            exec(q, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_downloads_status ON downloads(status)"));
            qCInfo(lcDownloadDb) << "DownloadManager: table created fresh";
            return;
        }
        q.finish();
        const QStringList present = tableColumns(d);
        for (const auto &[name, sql] : kRepairColumns) {
            if (present.contains(QLatin1String(name)))
                continue;
            exec(q, QLatin1String(sql));
            if (qstrcmp(name, "download_url") == 0)
                qCInfo(lcDownloadDb) << "DownloadManager: added download_url column";
        }
    } catch (const std::exception &e) {
        qCWarning(lcDownloadDb).noquote() << "DownloadManager: init error:" << e.what();
    }
}

namespace {
// What a query's rows hold, column by column: the names and their definitions are read once
// per query. Looking them up for every row (a record built and every column's name matched
// again) was most of the time of reading the whole table, which the downloads screen does on
// the UI thread several times a second while files stream in.
class RowShape
{
public:
    explicit RowShape(const QSqlRecord &record)
    {
        for (int i = 0; i < record.count(); ++i) {
            m_names.append(record.fieldName(i));
            m_defs.append(columnDef(m_names.last()));
        }
    }
    [[nodiscard]] QVariantMap row(const QSqlQuery &q) const
    {
        QVariantMap row;
        for (int i = 0; i < m_names.size(); ++i) {
            QVariant v = q.value(i);
            if (const ColumnDef *def = m_defs.at(i)) {
                if (v.isNull())
                    v = def->type == QMetaType::QString ? QVariant(QString()) : QVariant(0);
                v.convert(QMetaType(def->type));
            }
            row.insert(m_names.at(i), v);
        }
        return row;
    }

private:
    QStringList m_names;
    QList<const ColumnDef *> m_defs;
};
} // namespace

QVariantMap DownloadDatabase::rowFrom(const QSqlQuery &q) const
{
    return RowShape(q.record()).row(q);
}

QVariantList DownloadDatabase::getAllDownloads(const QString &status)
{
    QSqlDatabase d = db();
    QSqlQuery q(d);
    q.setForwardOnly(true);
    if (status.isEmpty() || status == QLatin1String("all")) {
        q.prepare(QStringLiteral("SELECT * FROM downloads ORDER BY created_at DESC"));
    } else {
        q.prepare(QStringLiteral("SELECT * FROM downloads WHERE status = ? ORDER BY created_at DESC"));
        q.addBindValue(status);
    }
    execPrepared(q);
    const RowShape shape(q.record());
    QVariantList rows;
    while (q.next())
        rows << shape.row(q);
    return rows;
}

std::optional<QVariantMap> DownloadDatabase::getDownload(const DownloadKey &key)
{
    QSqlDatabase d = db();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("SELECT * FROM downloads WHERE kind = ? AND movie_id = ? LIMIT 1"));
    q.addBindValue(key.kindText());
    q.addBindValue(key.id);
    execPrepared(q);
    if (!q.next())
        return std::nullopt;
    return rowFrom(q);
}

qint64 DownloadDatabase::insertDownload(const QVariantMap &row)
{
    QStringList names;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        // Column names come from our own code, but only known names ever reach the SQL text.
        if (!columnDef(it.key()))
            throw DownloadDbError(("unknown column: " + it.key()).toStdString());
        names << it.key();
        values << it.value();
    }
    QSqlDatabase d = db();
    QSqlQuery q(d);
    QStringList marks(names.size(), QStringLiteral("?"));
    q.prepare(QStringLiteral("INSERT INTO downloads (%1) VALUES (%2)").arg(names.join(u','), marks.join(u',')));
    for (const auto &v : values)
        q.addBindValue(v);
    execPrepared(q);
    return q.lastInsertId().toLongLong();
}

int DownloadDatabase::updateDownload(const DownloadKey &key, const QVariantMap &columns)
{
    if (columns.isEmpty())
        return 0;
    QSqlDatabase d = db();
    return updateDownloadOn(d, key, columns);
}

int DownloadDatabase::updateDownloadOn(QSqlDatabase &d, const DownloadKey &key, const QVariantMap &columns)
{
    if (columns.isEmpty())
        return 0;
    QStringList sets;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (!columnDef(it.key()))
            throw DownloadDbError(("unknown column: " + it.key()).toStdString());
        sets << it.key() + QStringLiteral(" = ?");
    }
    QSqlQuery q(d);
    q.prepare(QStringLiteral("UPDATE downloads SET %1 WHERE kind = ? AND movie_id = ?").arg(sets.join(QStringLiteral(", "))));
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        q.addBindValue(it.value());
    q.addBindValue(key.kindText());
    q.addBindValue(key.id);
    execPrepared(q);
    return q.numRowsAffected();
}

int DownloadDatabase::deleteDownload(const DownloadKey &key)
{
    QSqlDatabase d = db();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("DELETE FROM downloads WHERE kind = ? AND movie_id = ?"));
    q.addBindValue(key.kindText());
    q.addBindValue(key.id);
    execPrepared(q);
    return q.numRowsAffected();
}

int DownloadDatabase::updateStatus(const QString &fromStatus, const QString &toStatus)
{
    QSqlDatabase d = db();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("UPDATE downloads SET status = ? WHERE status = ?"));
    q.addBindValue(toStatus);
    q.addBindValue(fromStatus);
    execPrepared(q);
    return q.numRowsAffected();
}

std::optional<QString> DownloadDatabase::customDownloadsDir() const
{
    if (!m_prefs)
        return std::nullopt;
    const auto v = m_prefs->getString(QLatin1String(kDownloadDirKey));
    if (!v || v->trimmed().isEmpty())
        return std::nullopt;
    return v->trimmed();
}

bool DownloadDatabase::setCustomDownloadsDir(const QString &path)
{
    if (!m_prefs)
        return false;
    m_prefs->setString(QLatin1String(kDownloadDirKey), path);
    return true;
}

QString DownloadDatabase::downloadsDir() const
{
    if (const auto chosen = customDownloadsDir()) {
        if (QDir().mkpath(*chosen))
            return QDir(*chosen).absolutePath();
        qCWarning(lcDownloadDb) << "DownloadDatabase: cannot use the chosen download folder; using the default";
    }
    const QString fallback = QDir(m_supportDir).filePath(QStringLiteral("downloads"));
    if (!QDir().mkpath(fallback))
        throw DownloadDbError("cannot create the default download folder");
    return fallback;
}
