#pragma once

#include "features/title/domain/comment.h"
#include "foundation/list_model.h"

#include <QHash>
#include <QQmlEngine>
#include <QSet>

#include <functional>
#include <optional>

class CommentLikes;

// The comments of a title as the rows a list view shows: each top-level comment followed, when
// its replies are open, by its replies (and theirs, to any depth) with their depth. Top-level
// comments come in pages as the view scrolls; opening or closing replies inserts or removes only
// those rows, and a like, a reveal or a toggle updates only its own row.
class CommentThreadModel : public ListModelBase
{
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int topLevelCount READ topLevelCount NOTIFY countChanged)
    // Top-level comments not shown yet.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY countChanged)

public:
    static constexpr int kPageSize = 20;

    enum Role
    {
        IdRole = Qt::UserRole + 1,
        UserIdRole,
        DepthRole,
        UsernameRole,
        InitialRole,
        AvatarRole,
        TimeAgoRole,
        RatingTextRole,
        RichTextRole,
        PlainTextRole,
        LikesTextRole,
        LikedRole,
        PinnedRole,
        VerifiedRole,
        SpoilerRole,
        RevealedRole,
        ReplyCountRole,
        ReplyCountTextRole,
        RepliesOpenRole,
        ReplyToNameRole,
        // "در پاسخ به <name>", right to left whatever the name's script; empty for a comment of its own.
        ReplyLineRole,
        OwnRole,
        HighlightedRole,
    };

    explicit CommentThreadModel(QObject *parent = nullptr);

    // A new list (first load, reload, re-sort): every mark starts again, replies closed unless
    // they hold the highlighted reply.
    void setComments(QList<Comment> comments);
    void setLikes(CommentLikes *likes);
    void setOwnUserId(std::optional<qint64> userId);
    void setFocus(std::optional<qint64> scrollCommentId, std::optional<qint64> highlightReplyId);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int topLevelCount() const { return int(m_tree.size()); }
    [[nodiscard]] bool hasMore() const { return m_shownTop < m_tree.size(); }
    [[nodiscard]] const QList<Comment> &comments() const { return m_tree; }
    // The row of a comment shown, or -1.
    Q_INVOKABLE int rowOf(qint64 commentId) const;
    // Shows pages until the top-level comment is among the rows; its row, or -1 when it is not
    // a top-level comment.
    int revealTopLevel(qint64 commentId);
    [[nodiscard]] const Comment *commentAt(int row) const;

    Q_INVOKABLE void toggleReplies(qint64 commentId);
    Q_INVOKABLE void reveal(qint64 commentId);
    void refreshLike(qint64 commentId);

Q_SIGNALS:
    void countChanged();

protected:
    void fetchNextPage() override;

private:
    struct Row
    {
        const Comment *comment;
        int depth;
        QString replyToName;
    };
    void appendThread(QList<Row> &out, const Comment &c, int depth, const QString &replyTo) const;
    void updateRow(int row, const QList<int> &roles);

    QList<Comment> m_tree;
    QList<Row> m_rows;
    int m_shownTop = 0;
    QSet<qint64> m_open;
    QSet<qint64> m_revealed;
    CommentLikes *m_likes = nullptr;
    std::optional<qint64> m_ownUserId;
    std::optional<qint64> m_scrollId;
    std::optional<qint64> m_highlightId;
};
