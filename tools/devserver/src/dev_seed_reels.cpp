/*
 * Writes and clears reel, comment, save and follow rows directly with SQL, so that a caller can
 * set up a known state. Optional ids become NULL, and new rows take the current time in seconds.
 */
#include "dev_seed.h"

#include "database.h"

#include <QDateTime>

namespace devserver {

qint64 DevSeed::addReel(const Reel &reel)
{
    const QString video = reel.videoUrl.isEmpty() ? QStringLiteral("/media/reel-1.mp4") : reel.videoUrl;
    // A titleId of 0 or less is stored as NULL, meaning no linked title, and views start at 0.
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

qint64 DevSeed::addReelComment(const ReelComment &comment)
{
    // A parentId of 0 or less becomes NULL, so the row is a top-level comment and not a reply to a
    // comment numbered 0.
    return m_db.insert(QStringLiteral("INSERT INTO reel_comments (reel_id, user_id, parent_id, text, is_pinned, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                       {comment.reelId, comment.userId, comment.parentId > 0 ? QVariant(comment.parentId) : QVariant(), comment.text,
                        comment.pinned ? 1 : 0, QDateTime::currentSecsSinceEpoch()});
}

void DevSeed::saveReel(qint64 userId, qint64 reelId)
{
    // Removing an earlier save first leaves one row for the pair however often this is called, and
    // gives it a fresh created_at.
    m_db.exec(QStringLiteral("DELETE FROM reel_saves WHERE reel_id = ? AND user_id = ?"), {reelId, userId});
    m_db.exec(QStringLiteral("INSERT INTO reel_saves (reel_id, user_id, created_at) VALUES (?, ?, ?)"),
              {reelId, userId, QDateTime::currentSecsSinceEpoch()});
}

void DevSeed::clearSavedReels(qint64 userId)
{
    m_db.exec(QStringLiteral("DELETE FROM reel_saves WHERE user_id = ?"), {userId});
}

} // namespace devserver
