#pragma once

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class Preferences;

Q_DECLARE_LOGGING_CATEGORY(lcDownloadDb)

// The downloads database: one SQLite file "nivra_downloads.db" with the table `downloads`
// (one row per downloaded or downloading title or episode) and its status index, plus the
// preference that holds the user's download folder.
//
// The database is small and local, so the operations run synchronously on the UI thread;
// each one is a single indexed statement. Values are always bound as parameters.
class DownloadDatabase
{
public:
    static constexpr int kSchemaVersion = 2;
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
    std::optional<QVariantMap> getDownloadByMovieId(qint64 movieId);
    qint64 insertDownload(const QVariantMap &row);
    int updateDownload(qint64 movieId, const QVariantMap &columns);
    int deleteDownload(qint64 movieId);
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
    bool openFile(QSqlDatabase &db, QString *error);
    void migrate(QSqlDatabase &db);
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
