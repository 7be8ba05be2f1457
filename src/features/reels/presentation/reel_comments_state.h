#pragma once

#include "data/api/server_config.h"
#include "features/reels/domain/reel_comments.h"
#include "foundation/list_model.h"
#include "presentation/shell/screen_state.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

class ApiService;
class Clock;
class ClockTimer;

// One top-level comment of the comments sheet with its replies as shown.
struct ReelCommentRow
{
    ReelComments::View comment;
    bool expanded = false;
    // The comment the sheet was opened at, while its mark lasts.
    bool highlighted = false;
    // Its fetched replies while expanded, as the reply rows read them.
    QVariantList replies;
    // The replies toggle is fetching and nothing is cached yet.
    bool repliesLoading = false;

    bool operator==(const ReelCommentRow &) const = default;
};

// The rows of the comments sheet, in the server's order (never re-sorted). A change that keeps
// the number of rows changes only the rows that differ.
class ReelCommentListModel : public ListModel<ReelCommentRow>
{
    Q_OBJECT

public:
    enum Role {
        CommentIdRole = Qt::UserRole + 1,
        NameRole,
        InitialRole,
        AvatarUrlRole,
        VerifiedRole,
        TimeAgoRole,
        TextRole,
        LikesTextRole,
        LikedRole,
        PinnedRole,
        HasMenuRole,
        RepliesCountRole,
        ToggleTextRole,
        ExpandedRole,
        HighlightedRole,
        RepliesRole,
    };
    using ListModel::ListModel;

    void setRows(QList<ReelCommentRow> rows);
    // The row of a comment id, or -1.
    [[nodiscard]] int rowOf(qint64 commentId) const;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

protected:
    void fetchNextPage() override {}
};

// The comments sheet of one reel: its comments with their replies loaded on demand, the
// comment it was opened at scrolled to and marked for 6 s (a reply is marked while its parent's
// replies show, and not scrolled to), likes, pins and deletes shown at once and rolled back on a
// refusal, and posts of comments and replies one at a time. Nothing outlives the sheet: a result
// that arrives after it closed is dropped.
class ReelCommentsState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double reelId READ reelIdValue WRITE setReelIdValue NOTIFY argumentsChanged)
    Q_PROPERTY(double highlightCommentId READ highlightValue WRITE setHighlightValue NOTIFY argumentsChanged)
    Q_PROPERTY(double expandParentId READ expandParentValue WRITE setExpandParentValue NOTIFY argumentsChanged)

    Q_PROPERTY(QAbstractItemModel *comments READ comments CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)
    // The field's text.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool replying READ replying NOTIFY replyTargetChanged)
    // "پاسخ به @name" while replying.
    Q_PROPERTY(QString replyLabel READ replyLabel NOTIFY replyTargetChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY replyTargetChanged)

public:
    static constexpr qint64 kHighlightMs = 6000;

    explicit ReelCommentsState(QObject *parent = nullptr);
    explicit ReelCommentsState(ScreenContext context, QObject *parent = nullptr);
    ~ReelCommentsState() override;

    // Tests put a clock of their own in place before the sheet starts.
    void setClock(Clock *clock) { m_clock = clock; }

    [[nodiscard]] double reelIdValue() const { return double(m_reelId); }
    void setReelIdValue(double id);
    [[nodiscard]] double highlightValue() const { return double(m_highlight.value_or(0)); }
    void setHighlightValue(double id);
    [[nodiscard]] double expandParentValue() const { return double(m_expandParent.value_or(0)); }
    void setExpandParentValue(double id);

    [[nodiscard]] QAbstractItemModel *comments() const;
    [[nodiscard]] ReelCommentListModel *rows() const { return m_rows; }
    [[nodiscard]] const ReelComments::Thread &thread() const { return m_thread; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool empty() const { return m_rows->rowCount() == 0; }
    [[nodiscard]] QString draft() const { return m_draft; }
    void setDraft(const QString &text);
    [[nodiscard]] bool replying() const { return m_replyTarget.has_value(); }
    [[nodiscard]] QString replyLabel() const;
    [[nodiscard]] QString hint() const;
    [[nodiscard]] bool highlightShown() const { return m_highlightOn; }
    [[nodiscard]] bool isExpanded(qint64 commentId) const { return m_expanded.contains(commentId); }

    // ---- inputs of the view (a reply names its parent; 0: a top-level comment) ----
    Q_INVOKABLE void toggleReplies(double commentId);
    Q_INVOKABLE void toggleLike(double commentId, double parentId = 0);
    Q_INVOKABLE void togglePin(double commentId);
    Q_INVOKABLE void deleteComment(double commentId, double parentId = 0);
    Q_INVOKABLE void replyTo(double commentId, double parentId = 0);
    Q_INVOKABLE void send();
    Q_INVOKABLE void cancelReply();
    // What the actions sheet of a comment or reply offers: "replyLabel", "liked", "likeLabel",
    // "canPin", "pinned", "pinLabel", "canDelete"; undefined for a comment the sheet no longer holds.
    Q_INVOKABLE QVariant actionsFor(double commentId, double parentId = 0) const;
    // The sheet closed: every result still on its way is dropped.
    Q_INVOKABLE void close();

    QCoro::Task<> loadComments();
    QCoro::Task<> sendNow();

Q_SIGNALS:
    void argumentsChanged();
    void loadingChanged();
    void sendingChanged();
    void rowsChanged();
    void draftChanged();
    void replyTargetChanged();
    // The view scrolls the row to 35 % of the list's height (after each load with a mark).
    void scrollRequested(int row);
    // Tests wait on these.
    void loaded(bool ok);
    void sent(bool ok);
    void settled();

protected:
    void started() override;

private:
    [[nodiscard]] bool alive() const { return !m_closed; }
    void rebuild();
    void setLoading(bool on);
    void setSending(bool on);
    void clearReplyTarget();
    QCoro::Task<> preloadReplies(qint64 parentId);
    QCoro::Task<> fetchReplies(qint64 commentId);
    QCoro::Task<> likeNow(qint64 commentId, std::optional<qint64> parentId);
    QCoro::Task<> pinNow(qint64 commentId);
    QCoro::Task<> deleteNow(qint64 commentId, std::optional<qint64> parentId);
    // Stores a comment's fetched replies and shows them.
    void showReplies(qint64 parentId, QList<QJsonObject> replies);
    // The answer to a change already shown: on a refusal, while the sheet is open, `rollBack`
    // undoes it and the rows show that.
    void settle(bool accepted, const std::function<void()> &rollBack);

    QPointer<ApiService> m_api;
    Clock *m_clock = nullptr;
    ServerConfig m_server;
    ReelCommentListModel *m_rows;
    ReelComments::Thread m_thread;
    QSet<qint64> m_expanded;
    qint64 m_reelId = 0;
    std::optional<qint64> m_highlight;
    std::optional<qint64> m_expandParent;
    bool m_loading = true;
    bool m_repliesLoading = false;
    bool m_sending = false;
    bool m_closed = false;
    bool m_highlightOn = true;
    ClockTimer *m_highlightTimer = nullptr;
    QString m_draft;
    // What the next post answers: the comment or reply, with its parent when it is a reply.
    struct Target
    {
        qint64 id;
        QString name;
    };
    std::optional<Target> m_replyTarget;
};
