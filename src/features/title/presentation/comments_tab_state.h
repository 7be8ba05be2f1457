#pragma once

#include "comment_thread_model.h"
#include "features/title/domain/comment.h"
#include "features/title/domain/comment_likes.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

#include <QCoroTask>

#include "title_environment.h"
#include "title_page_state.h"

// The comments section of a title page: the page's loaded comments as a thread model in the
// chosen order, the like marks, delete, the profile and mention links and the one focus scroll
// of a page opened at a comment. Loading is the page's; a post or a delete reloads through it.
class CommentsTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TitlePageState *pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)
    Q_PROPERTY(CommentThreadModel *model READ model CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(int sortIndex READ sortIndex NOTIFY sortChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY sortChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(qint64 titleId READ titleId NOTIFY stateChanged)

public:
    static inline const QString kLikeSignInText = QStringLiteral("برای پسندیدن نظر ابتدا وارد حساب خود شوید");
    static inline const QString kDeleteFailedText = QStringLiteral("حذف نظر ناموفق بود — دوباره تلاش کنید");
    static inline const QString kUserNotFoundText = QStringLiteral("کاربر یافت نشد");

    explicit CommentsTabState(QObject *parent = nullptr);

    [[nodiscard]] TitlePageState *pageState() const { return m_page; }
    void setPageState(TitlePageState *page);
    [[nodiscard]] CommentThreadModel *model() { return &m_model; }
    [[nodiscard]] bool loading() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] bool empty() const;
    [[nodiscard]] int sortIndex() const { return m_sortIndex; }
    [[nodiscard]] QString sortLabel() const;
    [[nodiscard]] QVariantList sortOptions() const;
    [[nodiscard]] qint64 titleId() const;
    [[nodiscard]] CommentLikes *likes() { return &m_likes; }
    // The page's services; empty when there is no page.
    [[nodiscard]] TitleEnvironment environment() const;

    Q_INVOKABLE void setSortIndex(int index);
    Q_INVOKABLE void toggleLike(qint64 commentId);
    Q_INVOKABLE void toggleReplies(qint64 commentId) { m_model.toggleReplies(commentId); }
    Q_INVOKABLE void reveal(qint64 commentId) { m_model.reveal(commentId); }
    Q_INVOKABLE void deleteComment(qint64 commentId);
    Q_INVOKABLE void openProfile(qint64 userId);
    Q_INVOKABLE void openMention(const QString &name);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void showMore();
    // After a post or a delete.
    void reloadAfterChange();

Q_SIGNALS:
    void pageStateChanged();
    void stateChanged();
    void sortChanged();
    // The view brings this row into view (once, for a page opened at a comment), and with it
    // the highlighted reply's row beneath it (-1 when there is none).
    void focusRowRequested(int row, int replyRow);
    void deleteFinished(qint64 commentId, bool ok);

private:
    void pageCommentsChanged();
    void applyComments(bool freshFromServer);
    QCoro::Task<> runDelete(qint64 commentId);
    QCoro::Task<> runMention(QString name);

    QPointer<TitlePageState> m_page;
    CommentThreadModel m_model;
    CommentLikes m_likes;
    QList<Comment> m_source;
    int m_sortIndex = 0;
    bool m_focusScrolled = false;
    bool m_hadComments = false;
};
