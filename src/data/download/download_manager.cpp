#include "download_manager.h"

#include "data/download/download_database.h"

Q_LOGGING_CATEGORY(lcDownloads, "nivra.downloads")

DownloadManager::DownloadManager(DownloadDatabase *db, Clock *clock, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_clock(clock)
{
}

DownloadManager::~DownloadManager() = default;

QCoro::Task<> DownloadManager::init()
{
    try {
        m_db->db();
        m_db->repairTable();
        const int paused = m_db->updateStatus(QStringLiteral("downloading"), QStringLiteral("paused"));
        if (paused > 0)
            qCInfo(lcDownloads) << "DownloadManager:" << paused << "interrupted download(s) marked paused";
    } catch (const std::exception &e) {
        qCWarning(lcDownloads).noquote() << "DownloadManager: init error:" << e.what();
    }
    co_return;
}

QCoro::Task<QVariantList> DownloadManager::getDownloads()
{
    co_return m_db->getAllDownloads();
}
