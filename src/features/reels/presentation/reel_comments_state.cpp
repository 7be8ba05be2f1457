/*
 * Keeps the comments of one reel and turns them into rows for the view. Loads, likes, pins,
 * deletes and posts change the shared thread, then rebuild() derives every row from it again and
 * hands them to the list model, which works out what differs. Server calls are coroutines started
 * by the view's inputs; after each wait they check that the object still exists and the sheet is
 * open before touching state. Likes, pins and deletes show first and are corrected if the request
 * fails, while a post shows only after the server took it.
 */
#include "reel_comments_state.h"

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "foundation/clock.h"
#include "foundation/detached.h"
#include "foundation/persian_utils.h"
#include "presentation/kit/app_toast.h"
#include "services/app_services.h"

#include <stdexcept>

namespace {

// Ids travel as double because QML numbers are doubles. Only deletion gives a reply a menu, since
// pinning is offered for top-level comments alone. The mark compares with `highlight` directly, so
// the timer that ends a top-level mark does not end this one.
QVariantMap replyMap(const ReelComments::View &r, std::optional<qint64> highlight)
{
    return {
        {QStringLiteral("commentId"), double(r.id)},
        {QStringLiteral("name"), r.name},
        {QStringLiteral("initial"), r.initial},
        {QStringLiteral("avatarUrl"), r.avatarUrl},
        {QStringLiteral("verified"), r.verified},
        {QStringLiteral("timeAgo"), r.timeAgo},
        {QStringLiteral("text"), r.text},
        {QStringLiteral("likesText"), PersianUtils::faNumber(r.likes)},
        {QStringLiteral("liked"), r.liked},
        {QStringLiteral("hasMenu"), r.canDelete},
        {QStringLiteral("highlighted"), highlight && *highlight == r.id},
    };
}

// QML passes 0 for "none". Anything below 1, and NaN, whose comparison is false, becomes nullopt;
// a fraction is cut, so 7.9 gives 7 and 0.5 gives nothing.
std::optional<qint64> positive(double id)
{
    return id >= 1 ? std::optional<qint64>(qint64(id)) : std::nullopt;
}

// "پاسخ به @name": the handle sits in an isolate of its own when it holds Latin letters, so its
// "@" stays at the name's left in the right-to-left line.
QString replyLabelFor(const QString &name)
{
    return PersianUtils::sentence(QStringLiteral("پاسخ به %1"), {QStringLiteral("@") + name});
}

// The replies of a comment as the server has them now; none when they could not be fetched.
QCoro::Task<std::optional<QList<QJsonObject>>> repliesOf(QPointer<ApiService> api, qint64 parentId)
{
    if (!api)
        co_return std::nullopt;
    try {
        co_return co_await api->getReelCommentReplies(parentId);
    } catch (...) {
        co_return std::nullopt;
    }
}

// A request of the sheet about one comment (like, pin, delete).
using CommentRequest = QCoro::Task<bool> (ApiService::*)(qint64);

// Whether the server took `request` for the comment; false too without a client.
QCoro::Task<bool> accepted(QPointer<ApiService> api, CommentRequest request, qint64 commentId)
{
    if (!api)
        co_return false;
    try {
        // `request` is a pointer to member, so QPointer has to be dereferenced before `.*` can
        // apply. An exception of any type counts as a refusal.
        co_await ((*api).*request)(commentId);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace

// ---- ReelCommentListModel ----

void ReelCommentListModel::setRows(QList<ReelCommentRow> rows)
{
    // A different row count replaces the whole list, since rows can no longer be compared by
    // position. With an equal count, say 20 rows of which one was liked, only that row is set. Two
    // changes that keep the count, such as one comment gone and another added, still come out
    // right, because each position is compared by its full content.
    if (rows.size() != rowCount()) {
        replaceRows(std::move(rows));
        return;
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!(rows.at(i) == rowAt(i)))
            setRow(i, std::move(rows[i]), {});
    }
}

int ReelCommentListModel::rowOf(qint64 commentId) const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (rowAt(i).comment.id == commentId)
            return i;
    }
    return -1;
}

// Roles must stay in step with roleNames(), which gives the names the QML delegates read. An
// invalid index or an unknown role yields an empty QVariant.
QVariant ReelCommentListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReelCommentRow &row = rowAt(index.row());
    const ReelComments::View &c = row.comment;
    switch (role) {
    case CommentIdRole:
        return double(c.id);
    case NameRole:
        return c.name;
    case InitialRole:
        return c.initial;
    case AvatarUrlRole:
        return c.avatarUrl;
    case VerifiedRole:
        return c.verified;
    case TimeAgoRole:
        return c.timeAgo;
    case TextRole:
        return c.text;
    case LikesTextRole:
        return PersianUtils::faNumber(c.likes);
    case LikedRole:
        return c.liked;
    case PinnedRole:
        return c.pinned;
    case HasMenuRole:
        // Either right is enough for a menu here; actionsFor() then tells which entries it holds.
        return c.canDelete || c.canPin;
    case RepliesCountRole:
        return double(c.replies);
    case ToggleTextRole:
        return row.expanded ? QStringLiteral("پنهان کردن پاسخ‌ها") : QStringLiteral("مشاهده ") + PersianUtils::faNumber(c.replies) + QStringLiteral(" پاسخ");
    case ExpandedRole:
        return row.expanded;
    case HighlightedRole:
        return row.highlighted;
    case RepliesRole:
        return row.replies;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReelCommentListModel::roleNames() const
{
    return {
        {CommentIdRole, "commentId"},
        {NameRole, "name"},
        {InitialRole, "initial"},
        {AvatarUrlRole, "avatarUrl"},
        {VerifiedRole, "verified"},
        {TimeAgoRole, "timeAgo"},
        {TextRole, "text"},
        {LikesTextRole, "likesText"},
        {LikedRole, "liked"},
        {PinnedRole, "pinned"},
        {HasMenuRole, "hasMenu"},
        {RepliesCountRole, "repliesCount"},
        {ToggleTextRole, "toggleText"},
        {ExpandedRole, "expanded"},
        {HighlightedRole, "highlighted"},
        {RepliesRole, "replies"},
    };
}

// ---- ReelCommentsState ----

ReelCommentsState::ReelCommentsState(QObject *parent)
    : ReelCommentsState(ScreenContext::current(), parent)
{
}

// The server settings come from the environment unless the context has services, whose own
// settings then win. They are passed to each ReelComments::view() call.
ReelCommentsState::ReelCommentsState(ScreenContext context, QObject *parent)
    : ScreenState(std::move(context), parent)
    , m_server(ServerConfig::fromEnvironment())
    , m_rows(new ReelCommentListModel(this))
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_clock = ctx.clock();
    if (ctx.services)
        m_server = ctx.services->server();
}

ReelCommentsState::~ReelCommentsState()
{
    // Closes the sheet for code that still runs during destruction, before QObject's destructor
    // clears the QPointers that the coroutines hold.
    m_closed = true;
}

void ReelCommentsState::setReelIdValue(double id)
{
    // An invalid id is stored as 0, which loadComments() and sendNow() both refuse. Setting the id
    // does not load anything by itself; started() does.
    const qint64 value = positive(id).value_or(0);
    if (value == m_reelId)
        return;
    m_reelId = value;
    Q_EMIT argumentsChanged();
}

void ReelCommentsState::setHighlightValue(double id)
{
    m_highlight = positive(id);
    Q_EMIT argumentsChanged();
}

void ReelCommentsState::setExpandParentValue(double id)
{
    m_expandParent = positive(id);
    Q_EMIT argumentsChanged();
}

QAbstractItemModel *ReelCommentsState::comments() const
{
    return m_rows;
}

void ReelCommentsState::setDraft(const QString &text)
{
    if (text == m_draft)
        return;
    m_draft = text;
    Q_EMIT draftChanged();
}

QString ReelCommentsState::replyLabel() const
{
    return m_replyTarget ? replyLabelFor(m_replyTarget->name) : QString();
}

QString ReelCommentsState::hint() const
{
    return m_replyTarget ? replyLabel() : QStringLiteral("کامنت بنویس...");
}

void ReelCommentsState::close()
{
    m_closed = true;
}

void ReelCommentsState::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    Q_EMIT loadingChanged();
}

void ReelCommentsState::setSending(bool on)
{
    if (m_sending == on)
        return;
    m_sending = on;
    Q_EMIT sendingChanged();
}

// Builds all rows afresh from m_thread, m_expanded and the highlight state, so call it after a
// change to any of these. Entries without a view are skipped, so with 10 comments of which one has
// none there are 9 rows, and a row number is no index into the thread.
void ReelCommentsState::rebuild()
{
    QList<ReelCommentRow> rows;
    for (const QJsonObject &c : m_thread.comments()) {
        const std::optional<ReelComments::View> view = ReelComments::view(c, m_server);
        if (!view)
            continue;
        ReelCommentRow row;
        row.comment = *view;
        row.expanded = m_expanded.contains(view->id);
        // `m_highlight` is optional: when unset it equals no id, so nothing is marked.
        row.highlighted = m_highlightOn && m_highlight == view->id;
        row.repliesLoading = m_repliesLoading && !row.expanded && !m_thread.hasReplies(view->id);
        if (row.expanded) {
            for (const QJsonObject &r : m_thread.replies(view->id)) {
                if (const auto reply = ReelComments::view(r, m_server))
                    row.replies.append(replyMap(*reply, m_highlight));
            }
        }
        rows.append(std::move(row));
    }
    // empty() reads the model, so the old answer has to be taken before setRows() changes it.
    const bool wasEmpty = empty();
    m_rows->setRows(std::move(rows));
    if (wasEmpty != empty())
        Q_EMIT rowsChanged();
}

void ReelCommentsState::started()
{
    // Without a clock no timer is made and the mark stays on.
    if (m_highlight && m_clock) {
        // The mark of the comment the sheet opened at lasts 6 s.
        m_highlightTimer = m_clock->createTimer(this);
        m_highlightTimer->setSingleShot(true);
        connect(m_highlightTimer, &ClockTimer::timeout, this, [this] {
            m_highlightOn = false;
            rebuild();
        });
        m_highlightTimer->start(kHighlightMs);
    }
    // The two requests run side by side and may finish in either order; each rebuilds the rows
    // itself. Arguments must be set by now, since the reel id and the parent to expand are read
    // here.
    runDetached(loadComments());
    if (m_expandParent)
        runDetached(preloadReplies(*m_expandParent));
}

// Serves the first load and also the reloads after a post or a failed delete. It never turns
// loading on: m_loading starts true and drops after the first attempt, so a later reload keeps the
// present rows on view. A failed reload leaves the thread as it was.
QCoro::Task<> ReelCommentsState::loadComments()
{
    const QPointer<ReelCommentsState> self(this);
    const QPointer<ApiService> api = m_api;
    QList<QJsonObject> list;
    try {
        // Throwing sends a missing client or reel id down the same path as a failed request, so
        // `loaded(false)` is emitted for each.
        if (!api || m_reelId <= 0)
            throw std::runtime_error("no reel");
        list = co_await api->getReelComments(m_reelId);
    } catch (...) {
        // No message: a failed first load shows the empty text.
        if (self && alive()) {
            setLoading(false);
            Q_EMIT loaded(false);
        }
        co_return;
    }
    // `self` must be tested first, because alive() reads a member of an object that may be gone
    // after the wait.
    if (!self || !alive())
        co_return;
    m_thread.setComments(std::move(list));
    rebuild();
    setLoading(false);
    Q_EMIT loaded(true);
    if (m_highlight) {
        // Looked up after rebuild(), as rowOf() searches the model. It gives -1 when the marked id
        // is a reply or is not in the list, and then nothing scrolls.
        const int row = m_rows->rowOf(*m_highlight);
        if (row >= 0)
            Q_EMIT scrollRequested(row);
    }
}

QCoro::Task<> ReelCommentsState::preloadReplies(qint64 parentId)
{
    const QPointer<ReelCommentsState> self(this);
    std::optional<QList<QJsonObject>> replies = co_await repliesOf(m_api, parentId);
    // Not fetched: the parent stays collapsed.
    if (self && alive() && replies) {
        showReplies(parentId, std::move(*replies));
        rebuild();
    }
}

void ReelCommentsState::showReplies(qint64 parentId, QList<QJsonObject> replies)
{
    m_thread.setReplies(parentId, std::move(replies));
    m_expanded.insert(parentId);
}

// Collapsing only drops the id from m_expanded and needs no request. Expanding asks the server
// each time, even if replies were fetched before, so the list shown is current.
void ReelCommentsState::toggleReplies(double commentId)
{
    const std::optional<qint64> id = positive(commentId);
    if (!id || m_closed)
        return;
    if (m_expanded.contains(*id)) {
        m_expanded.remove(*id);
        rebuild();
        return;
    }
    runDetached(fetchReplies(*id));
}

QCoro::Task<> ReelCommentsState::fetchReplies(qint64 commentId)
{
    const QPointer<ReelCommentsState> self(this);
    const QPointer<ApiService> api = m_api;
    // Set and rebuilt before the wait so the rows carry the loading state while the request runs.
    // It is cleared on success and failure alike.
    m_repliesLoading = true;
    rebuild();
    std::optional<QList<QJsonObject>> replies = co_await repliesOf(api, commentId);
    if (!self || !alive())
        co_return;
    // Not fetched: the comment stays collapsed.
    if (replies)
        showReplies(commentId, std::move(*replies));
    m_repliesLoading = false;
    rebuild();
    Q_EMIT settled();
}

void ReelCommentsState::toggleLike(double commentId, double parentId)
{
    if (const auto id = positive(commentId); id && !m_closed)
        runDetached(likeNow(*id, positive(parentId)));
}

QCoro::Task<> ReelCommentsState::likeNow(qint64 commentId, std::optional<qint64> parentId)
{
    QJsonObject *comment = m_thread.find(commentId, parentId);
    if (!comment)
        co_return;
    // A copy, because `comment` points into the thread and a reload during the wait could leave it
    // dangling. The rollback therefore searches for the comment again and does nothing if it is
    // gone.
    const QJsonObject before = *comment;
    ReelComments::toggleLike(*comment);
    rebuild();
    const QPointer<ReelCommentsState> self(this);
    const bool ok = co_await accepted(m_api, &ApiService::likeReelComment, commentId);
    if (!self)
        co_return;
    settle(ok, [&] {
        // Exactly what the like wrote goes back, on the map that holds it now.
        if (QJsonObject *now = m_thread.find(commentId, parentId)) {
            // Only these two fields return, so other changes made to the comment meanwhile
            // survive. With a count of 4 before the tap, a refusal writes 4 again. A field absent
            // before is removed, since inserting an undefined value deletes the key.
            now->insert(QStringLiteral("is_liked"), before.value(QStringLiteral("is_liked")));
            now->insert(QStringLiteral("likes_count"), before.value(QStringLiteral("likes_count")));
        }
    });
}

// Accepted changes need no rebuild, as they are already on view. `rollBack` runs before this
// returns, so the callers' lambdas may capture their coroutine's locals by reference. `settled` is
// emitted after a refusal too, and even when the sheet was closed.
void ReelCommentsState::settle(bool accepted, const std::function<void()> &rollBack)
{
    if (!accepted && alive()) {
        rollBack();
        rebuild();
    }
    Q_EMIT settled();
}

void ReelCommentsState::togglePin(double commentId)
{
    if (const auto id = positive(commentId); id && !m_closed)
        runDetached(pinNow(*id));
}

QCoro::Task<> ReelCommentsState::pinNow(qint64 commentId)
{
    if (!m_thread.comment(commentId))
        co_return;
    // The returned set holds the ids pinned before the change, which is what the rollback needs.
    const QSet<qint64> before = m_thread.togglePin(commentId);
    rebuild();
    const QPointer<ReelCommentsState> self(this);
    const bool ok = co_await accepted(m_api, &ApiService::pinReelComment, commentId);
    if (!self)
        co_return;
    // On a refusal the comment pinned before the tap gets its pin back, not only the tapped one.
    settle(ok, [&] { m_thread.restorePins(before); });
}

void ReelCommentsState::deleteComment(double commentId, double parentId)
{
    if (const auto id = positive(commentId); id && !m_closed)
        runDetached(deleteNow(*id, positive(parentId)));
}

// Removes the comment at once and keeps no copy of it. If the server refuses, the state is fetched
// again instead of being rolled back, which is why settle() is not used here.
QCoro::Task<> ReelCommentsState::deleteNow(qint64 commentId, std::optional<qint64> parentId)
{
    const bool isReply = parentId.has_value();
    m_thread.remove(commentId, isReply, parentId);
    rebuild();
    const QPointer<ReelCommentsState> self(this);
    const QPointer<ApiService> api = m_api;
    const bool ok = co_await accepted(api, &ApiService::deleteReelComment, commentId);
    if (!self || !alive())
        co_return;
    if (!ok) {
        // The server's list and, for a reply, its parent's replies take the place of the guess.
        co_await loadComments();
        // loadComments() waits on the server too, so the object may have gone or closed again
        // since the check above.
        if (!self || !alive())
            co_return;
        if (parentId) {
            std::optional<QList<QJsonObject>> replies = co_await repliesOf(api, *parentId);
            if (!self || !alive())
                co_return;
            // Not fetched: the replies stay as the reload left them.
            if (replies) {
                m_thread.setReplies(*parentId, std::move(*replies));
                rebuild();
            }
        }
    }
    Q_EMIT settled();
}

void ReelCommentsState::replyTo(double commentId, double parentId)
{
    const std::optional<qint64> id = positive(commentId);
    if (!id || m_closed)
        return;
    QJsonObject *target = m_thread.find(*id, positive(parentId));
    if (!target)
        return;
    const std::optional<ReelComments::View> view = ReelComments::view(*target, m_server);
    if (!view)
        return;
    // Keeps the id and name by value, not the pointer into the thread, so the target survives a
    // reload that replaces the comments.
    m_replyTarget = Target{view->id, view->name};
    Q_EMIT replyTargetChanged();
}

void ReelCommentsState::clearReplyTarget()
{
    if (!m_replyTarget)
        return;
    m_replyTarget.reset();
    Q_EMIT replyTargetChanged();
}

// Drops the typed text along with the target; picking another comment through replyTo() leaves the
// text alone.
void ReelCommentsState::cancelReply()
{
    clearReplyTarget();
    setDraft(QString());
}

QVariant ReelCommentsState::actionsFor(double commentId, double parentId) const
{
    const std::optional<qint64> parent = positive(parentId);
    // The cast is there because find() hands out a mutable pointer; this method only reads through
    // it. An invalid id is looked up as 0.
    QJsonObject *map = const_cast<ReelComments::Thread &>(m_thread).find(positive(commentId).value_or(0), parent);
    if (!map)
        return {};
    const std::optional<ReelComments::View> v = ReelComments::view(*map, m_server);
    if (!v)
        return {};
    // A named parent means a reply, for which pinning is not offered whatever its view says.
    const bool canPin = v->canPin && !parent;
    return QVariantMap{
        {QStringLiteral("replyLabel"), replyLabelFor(v->name)},
        {QStringLiteral("liked"), v->liked},
        {QStringLiteral("likeLabel"), v->liked ? QStringLiteral("حذف پسند") : QStringLiteral("پسندیدن")},
        {QStringLiteral("canPin"), canPin},
        {QStringLiteral("pinned"), v->pinned},
        {QStringLiteral("pinLabel"), v->pinned ? QStringLiteral("برداشتن پین") : QStringLiteral("پین کردن کامنت")},
        {QStringLiteral("canDelete"), v->canDelete},
    };
}

void ReelCommentsState::send()
{
    runDetached(sendNow());
}

QCoro::Task<> ReelCommentsState::sendNow()
{
    const QString text = m_draft.trimmed();
    // Blank text, a post still under way, a closed sheet or a missing reel id ends here without
    // `sent`. As m_sending is set before the first wait, a second tap cannot post twice.
    if (text.isEmpty() || m_sending || m_closed || m_reelId <= 0)
        co_return;
    setSending(true);
    // Fixed before the wait, since the user may cancel or change the reply target while the post
    // is on its way.
    const std::optional<qint64> parentId = m_replyTarget ? std::optional<qint64>(m_replyTarget->id) : std::nullopt;
    const QPointer<ReelCommentsState> self(this);
    const QPointer<ApiService> api = m_api;
    const qint64 reelId = m_reelId;
    bool ok = true;
    try {
        if (!api)
            throw std::runtime_error("no API client");
        co_await api->addReelComment(reelId, text, parentId);
    } catch (...) {
        ok = false;
        // Closed meanwhile: the post may have reached the server; nothing is shown.
        if (self && alive()) {
            // The error text must be made inside the handler, where std::current_exception() still
            // refers to this failure. The draft and reply target are kept, so the user can send
            // again.
            if (AppToast *toast = screenContext().toast)
                toast->error(friendlyError(std::current_exception(), QStringLiteral("ارسال کامنت")));
        }
    }
    if (!self || !alive())
        co_return;
    if (ok) {
        setDraft(QString());
        const bool hadTarget = m_replyTarget.has_value();
        clearReplyTarget();
        // For a reply only its parent's replies are fetched. If the target was cancelled while the
        // post ran, `hadTarget` is false and the whole list is reloaded instead.
        if (hadTarget && parentId) {
            std::optional<QList<QJsonObject>> replies = co_await repliesOf(api, *parentId);
            // Not fetched: the new reply shows at the next opening of its parent.
            if (self && alive() && replies) {
                showReplies(*parentId, std::move(*replies));
                // The parent itself is not fetched again, so its reply count is raised by one
                // here, for example from 3 to 4.
                if (QJsonObject *parent = m_thread.comment(*parentId))
                    ReelComments::addReplies(*parent, 1);
                rebuild();
            }
        } else {
            co_await loadComments();
        }
        if (!self || !alive())
            co_return;
    }
    // Cleared only after the refresh, so the next post cannot start until this one's result has
    // been fetched or that fetch has failed.
    setSending(false);
    Q_EMIT sent(ok);
}
