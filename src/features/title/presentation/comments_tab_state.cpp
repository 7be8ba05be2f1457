/*
 * Turns the page's comment list into sorted rows for the thread model and carries out the actions
 * on a comment. Attaching a page and its commentsChanged signal run the same path: parse into
 * m_source, seed the likes, sort, and fill the model. A new sort order starts from m_source again
 * without touching the likes. Delete and mention lookup are coroutines that copy the environment
 * first and check that this object still exists after the await. A successful delete does not edit
 * the rows; it asks the page to reload.
 */
#include "comments_tab_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "foundation/json_read.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"
#include "title_environment.h"
#include "title_page_state.h"

#include <QJsonObject>

namespace {

// Walks replies to any depth, so a nested reply has its like mark too. A comment without likedByMe
// counts as not liked.
void seedAll(CommentLikes &likes, const QList<Comment> &list)
{
    for (const Comment &c : list) {
        likes.seed(c.id, c.likedByMe.value_or(false), c.likes);
        seedAll(likes, c.replies);
    }
}

// Only a value that converts to a number gives an id: "12" gives 12, while "abc", null or an
// invalid value gives none instead of 0.
std::optional<qint64> idOf(const QVariant &v)
{
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return v.isValid() && !v.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

CommentsTabState::CommentsTabState(QObject *parent)
    : QObject(parent)
{
    m_model.setLikes(&m_likes);
    connect(&m_likes, &CommentLikes::markChanged, this, [this](qint64 id) { m_model.refreshLike(id); });
    // The environment is read when the failure arrives, not when connecting, because the page can
    // be set or replaced later.
    connect(&m_likes, &CommentLikes::failed, this, [this](qint64, const QString &message) {
        if (AppToast *toast = environment().toast)
            toast->error(message);
    });
}

void CommentsTabState::setPageState(TitlePageState *page)
{
    if (m_page == page)
        return;
    // Without this the previous page would go on refreshing a list that is no longer its own.
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (m_page) {
        connect(m_page, &TitlePageState::commentsChanged, this, &CommentsTabState::pageCommentsChanged);
        connect(m_page, &TitlePageState::changed, this, &CommentsTabState::stateChanged);
    }
    Q_EMIT pageStateChanged();
    // The new page may have loaded its comments before the connection was made. With a null page
    // this call empties the list.
    pageCommentsChanged();
}

TitleEnvironment CommentsTabState::environment() const
{
    return m_page ? m_page->environment() : TitleEnvironment();
}

// Having no page counts as loading, which also keeps empty() false until a page is attached.
bool CommentsTabState::loading() const
{
    return m_page ? m_page->commentsLoading() : true;
}

QString CommentsTabState::error() const
{
    return m_page ? m_page->commentsError() : QString();
}

bool CommentsTabState::empty() const
{
    return !loading() && error().isEmpty() && m_source.isEmpty();
}

qint64 CommentsTabState::titleId() const
{
    return m_page ? m_page->titleId() : 0;
}

QString CommentsTabState::sortLabel() const
{
    return CommentSorting::options().at(m_sortIndex).label;
}

QVariantList CommentsTabState::sortOptions() const
{
    QVariantList out;
    for (const auto &o : CommentSorting::options())
        out.append(QVariantMap{{QStringLiteral("label"), o.label}, {QStringLiteral("hint"), o.hint}});
    return out;
}

void CommentsTabState::setSortIndex(int index)
{
    // Keeps m_sortIndex inside the options, which sortLabel() and applyComments() rely on when
    // they call at().
    if (index < 0 || index >= CommentSorting::options().size() || index == m_sortIndex)
        return;
    m_sortIndex = index;
    Q_EMIT sortChanged();
    // m_source still has the like values from the last load, so seeding again here would undo
    // likes made since.
    applyComments(false);
}

void CommentsTabState::pageCommentsChanged()
{
    const TitleEnvironment env = environment();
    m_model.setOwnUserId(env.currentUserId ? env.currentUserId() : std::nullopt);
    if (m_page && !m_page->commentsLoading() && m_page->commentsError().isEmpty()) {
        const ServerConfig config = env.api ? env.api->server() : ServerConfig::fromEnvironment();
        m_source = Comment::parseList(m_page->comments(), config);
    } else {
        // The placeholder or the error replaces every card; marks start again with the list.
        m_source.clear();
    }
    applyComments(true);
    Q_EMIT stateChanged();

    // The first loaded list of a page opened at a comment brings it into view, once.
    const bool hasNow = !m_source.isEmpty();
    // Runs only when the list goes from empty to filled. A reload can pass through empty and reset
    // m_hadComments, so m_focusScrolled is what keeps the scroll from happening twice.
    if (hasNow && !m_hadComments && !m_focusScrolled && m_page) {
        const auto scrollId = idOf(m_page->scrollToCommentId());
        const auto target = scrollId ? scrollId : idOf(m_page->highlightReplyId());
        if (target) {
            m_focusScrolled = true;
            // Must come before rowOf() below: a comment on a later page has no row until the pages
            // up to it are shown.
            const int row = m_model.revealTopLevel(*target);
            const auto reply = scrollId ? idOf(m_page->highlightReplyId()) : std::nullopt;
            if (row >= 0)
                Q_EMIT focusRowRequested(row, reply ? m_model.rowOf(*reply) : -1);
        }
    }
    m_hadComments = hasNow;
}

void CommentsTabState::applyComments(bool freshFromServer)
{
    // Set before setComments(), which opens the replies holding the highlighted one while it
    // builds the rows.
    if (m_page)
        m_model.setFocus(idOf(m_page->scrollToCommentId()), idOf(m_page->highlightReplyId()));
    if (freshFromServer) {
        m_likes.reset();
        seedAll(m_likes, m_source);
    }
    m_model.setComments(CommentSorting::sorted(m_source, CommentSorting::options().at(m_sortIndex).sort));
}

void CommentsTabState::toggleLike(qint64 commentId)
{
    const TitleEnvironment env = environment();
    // Both a missing callback and a callback without an id mean signed out.
    if (!env.currentUserId || !env.currentUserId()) {
        if (env.toast)
            env.toast->info(kLikeSignInText);
        return;
    }
    m_likes.setApi(env.api);
    m_likes.toggle(commentId);
}

void CommentsTabState::deleteComment(qint64 commentId)
{
    // Dropping the task does not stop it; the coroutine runs on to its end. Nobody awaits it, so
    // runDelete() has to handle its own errors.
    QCoro::Task<> task = runDelete(commentId);
    Q_UNUSED(task)
}

QCoro::Task<> CommentsTabState::runDelete(qint64 commentId)
{
    QPointer<CommentsTabState> self(this);
    const TitleEnvironment env = environment();
    bool ok = false;
    if (env.api) {
        try {
            co_await env.api->deleteComment(commentId);
            ok = true;
        } catch (...) {
            ok = false;
        }
    }
    if (!self)
        co_return;
    Q_EMIT deleteFinished(commentId, ok);
    if (ok) {
        reloadAfterChange();
    } else if (env.toast) {
        env.toast->info(kDeleteFailedText);
    }
}

void CommentsTabState::openProfile(qint64 userId)
{
    const TitleEnvironment env = environment();
    if (env.navigation && userId > 0)
        env.navigation->push(QStringLiteral("/public-profile"), userId);
}

void CommentsTabState::openMention(const QString &name)
{
    QCoro::Task<> task = runMention(name);
    Q_UNUSED(task)
}

// The name is taken by value because the coroutine outlives the caller's string.
QCoro::Task<> CommentsTabState::runMention(QString name)
{
    QPointer<CommentsTabState> self(this);
    const TitleEnvironment env = environment();
    qint64 id = 0;
    if (env.api) {
        try {
            const QJsonObject answer = co_await env.api->publicProfileByUsername(name);
            const QJsonValue v = answer.value(QStringLiteral("id"));
            // The id may come as a number or as text: 42 and " 42 " both give 42. Text that is no
            // number gives 0, which ends in the same "not found" message as a failed request.
            id = v.isDouble() ? JsonRead::integerFrom(v.toDouble()).value_or(0) : v.toString().trimmed().toLongLong();
        } catch (...) {
            id = 0;
        }
    }
    if (!self)
        co_return;
    if (id >= 1) {
        openProfile(id);
    } else if (env.toast) {
        env.toast->error(kUserNotFoundText);
    }
}

void CommentsTabState::retry()
{
    if (m_page)
        m_page->reloadComments();
}

void CommentsTabState::showMore()
{
    if (m_model.canFetchMore(QModelIndex()))
        m_model.fetchMore(QModelIndex());
}

void CommentsTabState::reloadAfterChange()
{
    retry();
}
