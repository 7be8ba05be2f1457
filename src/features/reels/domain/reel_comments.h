#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class ServerConfig;

// A reel's comments and replies as the comments sheet reads and changes them. A comment is the
// map the server sent; the sheet writes only `is_liked`, `likes_count`, `is_pinned` and
// `replies_count` into its own copies. Flags read as they arrive (true, 1 or "1"), counts and
// ids as numbers or numeric text; comment texts, names and ages are plain text.
namespace ReelComments {

// The comment's id; none when it has none (such a comment is not shown).
std::optional<qint64> idOf(const QJsonObject &comment);

// One comment or reply as a row shows it.
struct View
{
    qint64 id = 0;
    // `username`, else `display_name`, else "کاربر".
    QString name;
    // `avatar_initial`, else the first letter of the name, else "؟".
    QString initial;
    QString avatarUrl;
    bool verified = false;
    QString timeAgo;
    QString text;
    qint64 likes = 0;
    bool liked = false;
    bool pinned = false;
    bool canPin = false;
    bool canDelete = false;
    qint64 replies = 0;

    bool operator==(const View &) const = default;
};
std::optional<View> view(const QJsonObject &comment, const ServerConfig &server);

// The like toggle: the opposite state and the count one up or down, never below 0.
void toggleLike(QJsonObject &comment);
// `replies_count` moved by `delta`, never below 0 (a missing count counts as `missingAs`).
void addReplies(QJsonObject &comment, qint64 delta, qint64 missingAs = 0);

// The comments list of a sheet with the replies fetched so far, per parent.
class Thread
{
public:
    void setComments(QList<QJsonObject> comments) { m_comments = std::move(comments); }
    [[nodiscard]] const QList<QJsonObject> &comments() const { return m_comments; }
    void setReplies(qint64 parentId, QList<QJsonObject> replies) { m_replies.insert(parentId, std::move(replies)); }
    [[nodiscard]] QList<QJsonObject> replies(qint64 parentId) const { return m_replies.value(parentId); }
    [[nodiscard]] bool hasReplies(qint64 parentId) const { return m_replies.contains(parentId); }

    // The top-level comment with this id, or null.
    [[nodiscard]] QJsonObject *comment(qint64 id);
    // The comment or reply with this id (a reply under `parentId` when given), or null.
    [[nodiscard]] QJsonObject *find(qint64 id, std::optional<qint64> parentId = std::nullopt);

    // Pins `id` alone, or unpins it when it was pinned. Returns the ids pinned before, which
    // restorePins() puts back when the server refuses.
    QSet<qint64> togglePin(qint64 id);
    void restorePins(const QSet<qint64> &pinned);
    [[nodiscard]] QSet<qint64> pinnedIds() const;

    // Takes a reply out of its parent's fetched replies and lowers the parent's count (a missing
    // count counts as 1), or a top-level comment out of the list.
    void remove(qint64 id, bool isReply, std::optional<qint64> parentId);

private:
    QList<QJsonObject> m_comments;
    QHash<qint64, QList<QJsonObject>> m_replies;
};

} // namespace ReelComments
