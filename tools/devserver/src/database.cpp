/*
 * Keeps the server's data in one SQLite database, on disk or in memory, and hands query results
 * out as JSON. The constructor opens a connection under a name of its own, sets it up and creates
 * the tables. After that exec, insert, rows and value each prepare a statement, bind the values by
 * position, run it and throw SqlError on failure; row and count are thin layers over rows and
 * value. Values pass through sqlValue on the way in, and rows pass through toJson on the way out.
 * Qt ties a connection to the thread that opened it, so an object must be used on that thread.
 */
#include "database.h"

#include <QAtomicInt>
#include <QFile>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace devserver {

namespace {

// Shared by all Database objects and atomic, so two objects created at once on different threads
// still get different numbers. Only the uniqueness matters, which is why relaxed ordering is
// enough.
QAtomicInt s_connectionCounter;

// Chooses the JSON type from the type the driver reports: integers and reals become numbers, NULL
// becomes null, and the rest becomes text.
QJsonValue toJson(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Goes through the 64-bit integer form, so a large id is not rounded as a double would be
        // above 2^53; readers get it back with toInteger().
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
        return QJsonValue(v.toDouble());
    case QMetaType::QByteArray:
        // A BLOB is read as UTF-8, and bytes that are not valid UTF-8 do not survive that. Binary
        // columns such as password_hash therefore have to be read with value(), which skips this
        // conversion.
        return QJsonValue(QString::fromUtf8(v.toByteArray()));
    default:
        return QJsonValue(v.toString());
    }
}

} // namespace

// A null QString would be stored as NULL; an empty text is meant. NULL is an invalid QVariant.
QVariant sqlValue(const QVariant &v)
{
    // Many text columns are NOT NULL, so binding a null QString there would make the statement
    // fail. The literal "" is empty but not null; other types pass unchanged.
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QVariant(QStringLiteral(""));
    return v;
}

namespace {

// Values go to the ? marks in order, one for each. It has to run after prepare, which starts the
// statement with no bound values.
void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (const QVariant &v : values)
        q.addBindValue(sqlValue(v));
}

// One statement per entry, since the driver runs a single statement at a time, and a table stands
// before the indexes on it. IF NOT EXISTS lets the list run at every start, but it also means that
// a column added here does not reach a table that already exists in a file. Neighbouring literals
// are joined by the compiler, so a continuation needs its leading space and only a comma ends a
// statement.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, username TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " display_name TEXT NOT NULL DEFAULT '', contact TEXT NOT NULL DEFAULT '', password_salt BLOB, password_hash BLOB,"
    " bio TEXT NOT NULL DEFAULT '', avatar TEXT NOT NULL DEFAULT '', is_verified INTEGER NOT NULL DEFAULT 0,"
    " is_private INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL DEFAULT 0,"
    // Keys of the user's own `get_profile` answer written over the plain record (a JSON object;
    // null removes a key): the other shapes the product's server answers in.
    " profile_patch TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, created_at INTEGER NOT NULL)",
    // A title is kept as its API record (json) plus the columns the lists sort and filter on.
    "CREATE TABLE IF NOT EXISTS titles (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, is_series INTEGER NOT NULL,"
    " is_anime INTEGER NOT NULL DEFAULT 0, year INTEGER NOT NULL DEFAULT 0, views INTEGER NOT NULL DEFAULT 0,"
    " rating REAL NOT NULL DEFAULT 0, added_seq INTEGER NOT NULL DEFAULT 0, updated_seq INTEGER NOT NULL DEFAULT 0,"
    " is_trending INTEGER NOT NULL DEFAULT 0, is_new INTEGER NOT NULL DEFAULT 0, search TEXT NOT NULL DEFAULT '',"
    " genres TEXT NOT NULL DEFAULT '', json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS titles_added ON titles(added_seq)",
    "CREATE TABLE IF NOT EXISTS episodes (id INTEGER PRIMARY KEY, title_id INTEGER NOT NULL, season_number INTEGER NOT NULL,"
    " episode_number INTEGER NOT NULL, json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS episodes_title ON episodes(title_id, season_number, episode_number)",
    "CREATE TABLE IF NOT EXISTS links (id INTEGER PRIMARY KEY, title_id INTEGER, episode_id INTEGER, json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS links_title ON links(title_id)",
    "CREATE INDEX IF NOT EXISTS links_episode ON links(episode_id)",
    "CREATE TABLE IF NOT EXISTS actors (id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_en TEXT NOT NULL DEFAULT '', json TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS title_cast (title_id INTEGER NOT NULL, actor_id INTEGER NOT NULL, role TEXT NOT NULL DEFAULT '',"
    " character TEXT NOT NULL DEFAULT '', position INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (title_id, actor_id))",
    "CREATE INDEX IF NOT EXISTS cast_actor ON title_cast(actor_id)",
    "CREATE TABLE IF NOT EXISTS comments (id INTEGER PRIMARY KEY, title_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
    " parent_id INTEGER, text TEXT NOT NULL, rating REAL NOT NULL DEFAULT 0, has_spoiler INTEGER NOT NULL DEFAULT 0,"
    " is_pinned INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS comments_title ON comments(title_id)",
    "CREATE TABLE IF NOT EXISTS comment_likes (comment_id INTEGER NOT NULL, user_id INTEGER NOT NULL, PRIMARY KEY (comment_id, user_id))",
    "CREATE TABLE IF NOT EXISTS favorites (user_id INTEGER NOT NULL, title_id INTEGER NOT NULL, created_at INTEGER NOT NULL,"
    " PRIMARY KEY (user_id, title_id))",
    "CREATE TABLE IF NOT EXISTS actor_favorites (user_id INTEGER NOT NULL, actor_id INTEGER NOT NULL, created_at INTEGER NOT NULL,"
    " PRIMARY KEY (user_id, actor_id))",
    "CREATE TABLE IF NOT EXISTS watch_status (user_id INTEGER NOT NULL, title_id INTEGER NOT NULL, episode_id INTEGER NOT NULL DEFAULT 0,"
    " position INTEGER NOT NULL, duration INTEGER NOT NULL, quality TEXT NOT NULL DEFAULT '', updated_at INTEGER NOT NULL,"
    " PRIMARY KEY (user_id, title_id, episode_id))",
    "CREATE TABLE IF NOT EXISTS follows (follower_id INTEGER NOT NULL, following_id INTEGER NOT NULL, status TEXT NOT NULL,"
    " created_at INTEGER NOT NULL, PRIMARY KEY (follower_id, following_id))",
    "CREATE TABLE IF NOT EXISTS playlists (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, name TEXT NOT NULL,"
    " bio TEXT NOT NULL DEFAULT '', cover TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS playlist_items (playlist_id INTEGER NOT NULL, title_id INTEGER NOT NULL, position INTEGER NOT NULL,"
    " PRIMARY KEY (playlist_id, title_id))",
    "CREATE TABLE IF NOT EXISTS playlist_likes (playlist_id INTEGER NOT NULL, user_id INTEGER NOT NULL, PRIMARY KEY (playlist_id, user_id))",
    "CREATE TABLE IF NOT EXISTS reels (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, title_id INTEGER, caption TEXT NOT NULL DEFAULT '',"
    " video_url TEXT NOT NULL DEFAULT '', thumbnail TEXT NOT NULL DEFAULT '', duration TEXT NOT NULL DEFAULT '',"
    " is_published INTEGER NOT NULL DEFAULT 1, views INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS reel_likes (reel_id INTEGER NOT NULL, user_id INTEGER NOT NULL, PRIMARY KEY (reel_id, user_id))",
    "CREATE TABLE IF NOT EXISTS reel_saves (reel_id INTEGER NOT NULL, user_id INTEGER NOT NULL, created_at INTEGER NOT NULL,"
    " PRIMARY KEY (reel_id, user_id))",
    "CREATE TABLE IF NOT EXISTS reel_comments (id INTEGER PRIMARY KEY, reel_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
    " parent_id INTEGER, text TEXT NOT NULL, is_pinned INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS reel_comment_likes (comment_id INTEGER NOT NULL, user_id INTEGER NOT NULL, PRIMARY KEY (comment_id, user_id))",
    "CREATE TABLE IF NOT EXISTS notifications (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, type TEXT NOT NULL,"
    " title TEXT NOT NULL DEFAULT '', message TEXT NOT NULL DEFAULT '', actor_id INTEGER, deep_link TEXT NOT NULL DEFAULT '',"
    " data TEXT NOT NULL DEFAULT '{}', image_url TEXT NOT NULL DEFAULT '', is_read INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS notifications_user ON notifications(user_id)",
    // How some sample rows are sent differently from what is stored (see ApiHandler::shaped).
    "CREATE TABLE IF NOT EXISTS sample_shapes (kind TEXT NOT NULL, row_id INTEGER NOT NULL, shape TEXT NOT NULL,"
    " PRIMARY KEY (kind, row_id))",
    "CREATE TABLE IF NOT EXISTS sliders (id INTEGER PRIMARY KEY, title_id INTEGER, title TEXT NOT NULL DEFAULT '',"
    " description TEXT NOT NULL DEFAULT '', image_url TEXT NOT NULL DEFAULT '', position INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS title_requests (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL, title TEXT NOT NULL,"
    " type TEXT NOT NULL DEFAULT '', year TEXT NOT NULL DEFAULT '', description TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS searches (query TEXT PRIMARY KEY, hits INTEGER NOT NULL DEFAULT 0)",
};

} // namespace

// An empty path gives a database in memory that is gone when the connection closes. The counter
// makes names such as nivra-devserver-0 and nivra-devserver-1; with a repeated name addDatabase
// would replace the connection that already uses it.
Database::Database(const QString &path)
    : m_connection(QStringLiteral("nivra-devserver-%1").arg(s_connectionCounter.fetchAndAddRelaxed(1)))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!m_db.open())
        throw SqlError("cannot open the database: " + m_db.lastError().text().toStdString());
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // A write-ahead log needs a file, so a database in memory skips both settings. With WAL,
    // synchronous = NORMAL cannot corrupt the file on a power cut, though the last commits may be
    // lost; in return, commits need not wait for the disk each time.
    if (!path.isEmpty()) {
        exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }
    createSchema();
}

Database::~Database()
{
    m_db.close();
    // The member has to let go of the connection before removeDatabase, because Qt warns that a
    // connection is still in use while a QSqlDatabase object refers to it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// For statements whose rows are not wanted. A failure in preparing or running throws with the
// driver's text and the SQL, so a normal return means the statement ran.
void Database::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    bindAll(q, values);
    if (!q.exec())
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    // exec and insert overwrite this with every call and the reading methods leave it alone, so it
    // has to be read before the next write.
    m_changed = q.numRowsAffected();
}

// Like exec, but returns the id of the new row. SQLite keeps the last id per connection, so after
// an INSERT OR IGNORE that added nothing, the result is still the id of an earlier insert.
qint64 Database::insert(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    bindAll(q, values);
    if (!q.exec())
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    m_changed = q.numRowsAffected();
    return q.lastInsertId().toLongLong();
}

// Returns each row as an object keyed by column name, and an empty array when nothing matches. Two
// columns of the same name share one key and the later one wins, so a join needs aliases, as with
// requested_at in get_follow_requests.
QJsonArray Database::rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    // Has to be set before the query runs. The rows are read once from first to last, so the
    // driver need not cache them for moving back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    bindAll(q, values);
    if (!q.exec())
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    QJsonArray out;
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    // The names are the same for each row, so they are collected once before the loop.
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << rec.fieldName(i);
    while (q.next()) {
        QJsonObject o;
        for (int i = 0; i < n; ++i)
            o.insert(names[i], toJson(q.value(i)));
        out.append(o);
    }
    return out;
}

// Gives an empty object when there is no row. The whole result is read before the first row is
// picked, so a query that can match many rows should carry a LIMIT.
QJsonObject Database::row(const QString &sql, const QVariantList &values)
{
    const QJsonArray all = rows(sql, values);
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

// Gives the first column of the first row as the driver returned it, without the JSON conversion.
// No row gives an invalid QVariant, and isNull() is true for that as well as for a stored NULL, so
// it does not tell the two apart.
QVariant Database::value(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    bindAll(q, values);
    if (!q.exec())
        throw SqlError(q.lastError().text().toStdString() + " in: " + sql.toStdString());
    return q.next() ? q.value(0) : QVariant();
}

// Reads any single integer, not just COUNT(*); wp_search_movies fetches an episode id this way. No
// row, NULL and text that is not a number all give 0.
qint64 Database::count(const QString &sql, const QVariantList &values)
{
    return value(sql, values).toLongLong();
}

// Outside a transaction SQLite commits each statement on its own. Between begin and commit the
// writes are applied as one unit, which is also much faster for many inserts into a file.
void Database::begin()
{
    m_db.transaction();
}

void Database::commit()
{
    m_db.commit();
}

void Database::createSchema()
{
    for (const char *stmt : kSchema)
        exec(QString::fromLatin1(stmt));
}

// Removes the database and the two files SQLite keeps beside it in WAL mode: for "dev.db" also
// "dev.db-wal" and "dev.db-shm". A leftover log must not stay next to a new database of the same
// name. The connection has to be closed before this, and a file that does not exist is simply
// passed over.
void Database::removeFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// Looks at titles only, so a database that holds nothing but users still counts as having no
// catalogue.
bool Database::hasCatalogue()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM titles")) > 0;
}

} // namespace devserver
