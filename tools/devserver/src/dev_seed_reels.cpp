#include "dev_seed.h"

#include "database.h"

#include <QDateTime>

namespace devserver {

qint64 DevSeed::addReel(const Reel &reel)
{
    const QString video = reel.videoUrl.isEmpty() ? QStringLiteral("/media/reel-1.mp4") : reel.videoUrl;
    return m_db.insert(QStringLiteral("INSERT INTO reels (user_id, title_id, caption, video_url, thumbnail, duration, is_published, views, created_at)"
                                      " VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                       {reel.userId, reel.titleId > 0 ? QVariant(reel.titleId) : QVariant(), reel.caption, video, reel.thumbnail,
                        QStringLiteral("12"), reel.published ? 1 : 0, QDateTime::currentSecsSinceEpoch()});
}

int DevSeed::publishedReelCount()
{
    return int(m_db.count(QStringLiteral("SELECT COUNT(*) FROM reels WHERE is_published = 1"), {}));
}

void DevSeed::clearFollowsOf(qint64 follower)
{
    m_db.exec(QStringLiteral("DELETE FROM follows WHERE follower_id = ?"), {follower});
}

} // namespace devserver
