#pragma once

#include <QHashFunctions>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class Preferences;

Q_DECLARE_LOGGING_CATEGORY(lcDownloadDb)

// What a download row holds: a whole title, or one episode of a series. Titles and episodes
// are numbered by the server independently, so the same number can mean both; every row
// and every file name is keyed by the kind as well as the number.
enum class DownloadKind { Title, Episode };

// The key of a download row: its kind and the server's id (the title id, or the episode id).
struct DownloadKey
{
    DownloadKind kind = DownloadKind::Title;
    qint64 id = 0;

    static DownloadKey title(qint64 id) { return {DownloadKind::Title, id}; }
    static DownloadKey episode(qint64 id) { return {DownloadKind::Episode, id}; }
    // The key of a row map (its `kind` and `movie_id` columns).
    static DownloadKey fromRow(const QVariantMap &row);

    [[nodiscard]] QString kindText() const;
    // "title:12" / "episode:12", for log lines.
    [[nodiscard]] QString toString() const;
    friend bool operator==(const DownloadKey &a, const DownloadKey &b) { return a.kind == b.kind && a.id == b.id; }
    friend bool operator!=(const DownloadKey &a, const DownloadKey &b) { return !(a == b); }
};
inline size_t qHash(const DownloadKey &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(k.kind), k.id);
}
// The stored text of a kind ("title", "episode"); an unknown text reads as a title.
QString downloadKindText(DownloadKind kind);
DownloadKind downloadKindFromText(const QString &text);

// The downloads database: one SQLite file "nivra_downloads.db" with the table `downloads`
// (one row per downloaded or downloading title or episode, unique by kind and id) and its
// status index, plus the preference that holds the user's download folder.
//
// Schema versions (SQLite's user version): 1 lacks `series_id`; 2 is keyed by `movie_id`
// alone; 3 adds `kind` and is keyed by (`kind`, `movie_id`). Opening an older file rebuilds
// the table in one transaction, keeping every row. A file of a newer build is left at its
// version.
//
// The database is small and local, so the operations run synchronously on the UI thread;
// each one is a single indexed statement. Values are always bound as parameters. The
// engine's progress ticks are the exception: they are written on a connection of their own
// thread (DownloadRowWriter), which the write-ahead log lets run beside the UI's reads.
class DownloadDatabase
{
public:
    static constexpr int kSchemaVersion = 3;
    static constexpr auto kFileName = "nivra_downloads.db";
    static constexpr auto kDownloadDirKey = "nivra_download_dir_v1";

    // `documentsDir`: the folder holding the database file (the platform's documents folder
    // in the app). `supportDir`: the app support folder, parent of the default "downloads".
    DownloadDatabase(QString documentsDir, QString supportDir, Preferences *prefs);
    ~DownloadDatabase();
    DownloadDatabase(const DownloadDatabase &) = delete;
    DownloadDatabase &operator=(const DownloadDatabase &) = delete;

    // The open database, opening (and creating or upgrading) it on first use. A failed open
    // is not remembered: the next call tries again. Throws DownloadDbError on failure.
    QSqlDatabase db();
    [[nodiscard]] QString filePath() const;
    // Where a damaged file was moved when it was replaced by a fresh one; empty otherwise.
    [[nodiscard]] QString corruptBackupPath() const { return m_corruptBackup; }

    // Start-up repair for files from older builds whose table lacks columns although their
    // version is current; logs and swallows its failures.
    void repairTable();

    QVariantList getAllDownloads(const QString &status = {});
    std::optional<QVariantMap> getDownload(const DownloadKey &key);
    // Inserts the row (a missing `kind` stores a title); a second row with the same kind and
    // id is refused with DownloadDbError. Returns the new row number.
    qint64 insertDownload(const QVariantMap &row);
    int updateDownload(const DownloadKey &key, const QVariantMap &columns);
    // The same update on a connection of the caller's thread (SQLite connections belong to
    // the thread that opened them); `db` is an open connection to filePath().
    static int updateDownloadOn(QSqlDatabase &db, const DownloadKey &key, const QVariantMap &columns);
    int deleteDownload(const DownloadKey &key);
    // Sets every row in `fromStatus` to `toStatus`; returns the number of rows changed.
    int updateStatus(const QString &fromStatus, const QString &toStatus);

    [[nodiscard]] std::optional<QString> customDownloadsDir() const;
    bool setCustomDownloadsDir(const QString &path);
    // The folder for new downloads (the chosen one, else "downloads" in the support folder).
    QString downloadsDir() const;

    // The column names of the table, in order.
    static const QStringList &columns();
    static QString createTableSql();

private:
    enum class OpenResult { Opened, Damaged, Unavailable };
    OpenResult openFile(QSqlDatabase &db, QString *error);
    void migrate(QSqlDatabase &db);
    void rebuildKeyedByKind(QSqlDatabase &db);
    QVariantMap rowFrom(const class QSqlQuery &q) const;

    QString m_documentsDir;
    QString m_supportDir;
    Preferences *m_prefs;
    QString m_connectionName;
    QString m_corruptBackup;
    bool m_open = false;
};

class DownloadDbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
