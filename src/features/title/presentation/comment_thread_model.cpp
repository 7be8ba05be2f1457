/*
 * Flattens a tree of comments into list rows, each holding a pointer into the tree, a depth and
 * the name replied to. Top-level threads are shown a page at a time, and the set of open ids
 * decides whose replies get rows. Since rows point into m_tree, the tree is replaced only inside a
 * model reset that rebuilds them. setFocus has to run before setComments, which uses the
 * highlighted id to open the parent. Views are told of single-row changes by role.
 */
#include "comment_thread_model.h"

#include "features/title/domain/comment_likes.h"
#include "foundation/persian_utils.h"

CommentThreadModel::CommentThreadModel(QObject *parent)
    : ListModelBase(parent)
{
}

void CommentThreadModel::setComments(QList<Comment> comments)
{
    // The old rows point into the old tree, so replacing the tree and rebuilding the rows must
    // happen within one reset.
    beginResetModel();
    m_tree = std::move(comments);
    m_rows.clear();
    // A reload starts afresh: opened replies close and revealed spoilers are hidden again.
    m_open.clear();
    m_revealed.clear();
    m_shownTop = 0;
    // A notification about a reply opens its parent's replies.
    if (m_highlightId) {
        for (const Comment &top : std::as_const(m_tree)) {
            // A std::function gives the lambda a name it can call itself by, to reach replies at
            // any depth.
            std::function<void(const Comment &)> walk = [&](const Comment &c) {
                for (const Comment &r : c.replies) {
                    // Marks the direct parent as open before any rows are built, so appendThread
                    // already includes the reply.
                    if (r.id == *m_highlightId)
                        m_open.insert(c.id);
                    walk(r);
                }
            };
            walk(top);
        }
    }
    const int first = qMin(kPageSize, int(m_tree.size()));
    for (int i = 0; i < first; ++i)
        appendThread(m_rows, m_tree.at(i), 0, QString());
    m_shownTop = first;
    endResetModel();
    setAtEnd(m_shownTop >= m_tree.size());
    Q_EMIT countChanged();
}

// Emits no change; rows already drawn read the new marks only when they are next refreshed.
void CommentThreadModel::setLikes(CommentLikes *likes)
{
    m_likes = likes;
}

void CommentThreadModel::setOwnUserId(std::optional<qint64> userId)
{
    if (m_ownUserId == userId)
        return;
    m_ownUserId = userId;
    // An empty model has no last row, and the range would end at -1.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {OwnRole});
}

// Only stores the ids. Rows are neither rebuilt nor refreshed here.
void CommentThreadModel::setFocus(std::optional<qint64> scrollCommentId, std::optional<qint64> highlightReplyId)
{
    m_scrollId = scrollCommentId;
    m_highlightId = highlightReplyId;
}

// Walks depth first and stops at a comment that is not open. With A and its reply B open, the rows
// are A at 0, B at 1, B's reply at 2, then A's next reply at 1. The address of c is stored, so c
// must be an element of m_tree, not a copy.
void CommentThreadModel::appendThread(QList<Row> &out, const Comment &c, int depth, const QString &replyTo) const
{
    out.append(Row{&c, depth, replyTo});
    if (!m_open.contains(c.id))
        return;
    for (const Comment &r : c.replies)
        appendThread(out, r, depth + 1, c.username);
}

int CommentThreadModel::rowCount(const QModelIndex &parent) const
{
    // In a flat list only the root has rows; replies are siblings told apart by depth.
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The pointer holds until the next setComments; null for a row out of range.
const Comment *CommentThreadModel::commentAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).comment : nullptr;
}

QVariant CommentThreadModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const Comment &c = *row.comment;
    // Runs only for the two like roles. A mark from m_likes takes precedence over the values
    // loaded with the comment, and an unset likedByMe reads as not liked.
    const auto mark = [&]() -> CommentLikes::Mark {
        if (m_likes)
            return m_likes->mark(c.id);
        return {c.likedByMe.value_or(false), c.likes};
    };
    switch (role) {
    case IdRole:
        return c.id;
    case UserIdRole:
        return c.userId;
    case DepthRole:
        return row.depth;
    case UsernameRole:
        return c.username;
    case InitialRole:
        return c.initial;
    case AvatarRole:
        return c.avatar;
    case TimeAgoRole:
        return c.timeAgo;
    case RatingTextRole:
        return QString::number(c.rating, 'f', 1);
    case RichTextRole:
        return CommentText::richText(c.text);
    case PlainTextRole:
        return c.text;
    case LikesTextRole:
        return PersianUtils::toFaDigits(QString::number(mark().count));
    case LikedRole:
        return mark().liked;
    case PinnedRole:
        return c.isPinned;
    case VerifiedRole:
        return c.isVerified;
    case SpoilerRole:
        return c.hasSpoiler;
    case RevealedRole:
        return m_revealed.contains(c.id);
    case ReplyCountRole:
        // Counts direct replies only, not the replies below them.
        return int(c.replies.size());
    case ReplyCountTextRole:
        return PersianUtils::toFaDigits(QString::number(c.replies.size())) + QStringLiteral(" پاسخ");
    case RepliesOpenRole:
        return m_open.contains(c.id);
    case ReplyToNameRole:
        return row.replyToName;
    case ReplyLineRole:
        return row.replyToName.isEmpty() ? QString()
                                         : PersianUtils::sentence(QStringLiteral("در پاسخ به %1"), {row.replyToName});
    case OwnRole:
        return m_ownUserId.has_value() && *m_ownUserId == c.userId;
    case HighlightedRole:
        return (m_scrollId && *m_scrollId == c.id) || (m_highlightId && *m_highlightId == c.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> CommentThreadModel::roleNames() const
{
    return {
        {IdRole, "commentId"},
        {UserIdRole, "userId"},
        {DepthRole, "depth"},
        {UsernameRole, "username"},
        {InitialRole, "initial"},
        {AvatarRole, "avatar"},
        {TimeAgoRole, "timeAgo"},
        {RatingTextRole, "ratingText"},
        {RichTextRole, "richText"},
        {PlainTextRole, "plainText"},
        {LikesTextRole, "likesText"},
        {LikedRole, "liked"},
        {PinnedRole, "pinned"},
        {VerifiedRole, "verified"},
        {SpoilerRole, "spoiler"},
        {RevealedRole, "revealed"},
        {ReplyCountRole, "replyCount"},
        {ReplyCountTextRole, "replyCountText"},
        {RepliesOpenRole, "repliesOpen"},
        {ReplyToNameRole, "replyToName"},
        {ReplyLineRole, "replyLine"},
        {OwnRole, "own"},
        {HighlightedRole, "highlighted"},
    };
}

// Searches shown rows only: -1 also comes back for a comment under closed replies or on a page not
// yet fetched.
int CommentThreadModel::rowOf(qint64 commentId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).comment->id == commentId)
            return i;
    }
    return -1;
}

int CommentThreadModel::revealTopLevel(qint64 commentId)
{
    int at = -1;
    for (int i = 0; i < m_tree.size(); ++i) {
        if (m_tree.at(i).id == commentId) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return -1;
    // m_shownTop is a count, so the thread at index 5 is shown once the count reaches 6. Since at
    // lies within the tree, paging gets there before it runs out.
    while (m_shownTop <= at)
        fetchNextPage();
    // Open replies take rows as well, so the row can be larger than the index in the tree.
    return rowOf(commentId);
}

void CommentThreadModel::fetchNextPage()
{
    if (m_shownTop >= m_tree.size())
        return;
    // Built aside first because beginInsertRows needs the exact row count, and open threads add
    // more than one row each.
    QList<Row> page;
    const int end = qMin(m_shownTop + kPageSize, int(m_tree.size()));
    for (int i = m_shownTop; i < end; ++i)
        appendThread(page, m_tree.at(i), 0, QString());
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + page.size()) - 1);
    m_rows.append(page);
    m_shownTop = end;
    endInsertRows();
    setAtEnd(m_shownTop >= m_tree.size());
    Q_EMIT countChanged();
}

void CommentThreadModel::updateRow(int row, const QList<int> &roles)
{
    // Lets callers pass the result of rowOf directly, even when the comment has no row.
    if (row < 0)
        return;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
}

void CommentThreadModel::toggleReplies(qint64 commentId)
{
    const int row = rowOf(commentId);
    if (row < 0)
        return;
    // A copy, since a reference into m_rows could dangle once rows are inserted.
    const Row r = m_rows.at(row);
    if (r.comment->replies.isEmpty())
        return;
    if (m_open.contains(commentId)) {
        // Everything deeper than this row up to the next row at its depth or above.
        int end = row + 1;
        // With depths 0, 1, 2, 1, 0, closing the first row stops at index 4 and removes rows 1 to
        // 3.
        while (end < m_rows.size() && m_rows.at(end).depth > r.depth)
            ++end;
        // Only this id is removed; nested comments stay marked open, so reopening brings back
        // their replies too.
        m_open.remove(commentId);
        if (end > row + 1) {
            beginRemoveRows(QModelIndex(), row + 1, end - 1);
            m_rows.remove(row + 1, end - row - 1);
            endRemoveRows();
        }
    } else {
        m_open.insert(commentId);
        QList<Row> sub;
        for (const Comment &reply : r.comment->replies)
            appendThread(sub, reply, r.depth + 1, r.comment->username);
        // sub holds at least one row because empty replies returned earlier, so the range is
        // valid.
        beginInsertRows(QModelIndex(), row + 1, row + int(sub.size()));
        for (int i = 0; i < sub.size(); ++i)
            m_rows.insert(row + 1 + i, sub.at(i));
        endInsertRows();
    }
    // Rows changed only below this one, so its index still holds.
    updateRow(row, {RepliesOpenRole});
    Q_EMIT countChanged();
}

void CommentThreadModel::reveal(qint64 commentId)
{
    if (m_revealed.contains(commentId))
        return;
    // Remembered by id, so the spoiler stays revealed when its row is removed and later inserted
    // again.
    m_revealed.insert(commentId);
    updateRow(rowOf(commentId), {RevealedRole});
}

// Changes no state; it makes views read the mark again after it changed elsewhere.
void CommentThreadModel::refreshLike(qint64 commentId)
{
    updateRow(rowOf(commentId), {LikedRole, LikesTextRole});
}
