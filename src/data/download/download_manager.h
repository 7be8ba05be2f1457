#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QVariantList>

#include <QCoroTask>

class Clock;
class DownloadDatabase;

Q_DECLARE_LOGGING_CATEGORY(lcDownloads)

// The one download engine of the process. At start-up it opens and repairs the downloads
// database and turns downloads left running by an earlier process into "paused".
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    DownloadManager(DownloadDatabase *db, Clock *clock, QObject *parent = nullptr);
    ~DownloadManager() override;

    // Opens the database, repairs older tables, and marks "downloading" rows "paused".
    // Reports its failures to the log and always completes.
    QCoro::Task<> init();
    // Every row, newest first. Database failures reach the caller.
    QCoro::Task<QVariantList> getDownloads();

    [[nodiscard]] DownloadDatabase *database() const { return m_db; }

Q_SIGNALS:
    // A field-less change event: listeners reload what they show.
    void changed();

private:
    DownloadDatabase *m_db;
    Clock *m_clock;
};
