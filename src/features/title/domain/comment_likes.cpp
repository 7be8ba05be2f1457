/*
 * Keeps, per comment, the server's last known like state beside the user's wish, and sends toggle
 * requests until the two agree. toggle() flips the wish and starts send() unless a request is
 * already running; send() loops, folding each answer into the entry, while mark() derives what to
 * show from both states. reset() makes running requests stale, after which seed() fills the
 * entries anew.
 */
#include "comment_likes.h"

#include "data/api/api_exception.h"
#include "data/api/api_service.h"
#include "data/api/error_messages.h"

#include <QJsonObject>

CommentLikes::CommentLikes(QObject *parent)
    : QObject(parent)
{
}

void CommentLikes::reset()
{
    m_entries.clear();
    ++m_generation;
}

void CommentLikes::seed(qint64 commentId, bool liked, int count)
{
    Entry &e = m_entries[commentId];
    e.serverLiked = liked;
    e.serverCount = count;
    e.wish = liked;
    e.inFlight = false;
}

CommentLikes::Mark CommentLikes::mark(qint64 commentId) const
{
    const auto it = m_entries.constFind(commentId);
    if (it == m_entries.cend())
        return {};
    // The server's count holds the user's own like when the server says it is there.
    const int own = (it->wish ? 1 : 0) - (it->serverLiked ? 1 : 0);
    // With a server count of 5 that includes the user's like, a withdrawn wish shows 5 + 0 - 1 =
    // 4.
    return {it->wish, qMax(0, it->serverCount + own)};
}

bool CommentLikes::busy(qint64 commentId) const
{
    const auto it = m_entries.constFind(commentId);
    return it != m_entries.cend() && it->inFlight;
}

void CommentLikes::toggle(qint64 commentId)
{
    Entry &e = m_entries[commentId];
    e.wish = !e.wish;
    Q_EMIT markChanged(commentId);
    if (!e.inFlight) {
        e.inFlight = true;
        QCoro::Task<> task = send(commentId);
        Q_UNUSED(task)
    }
}

QCoro::Task<> CommentLikes::send(qint64 commentId)
{
    QPointer<CommentLikes> self(this);
    const quint64 generation = m_generation;
    while (true) {
        if (!m_api) {
            m_entries[commentId].inFlight = false;
            co_return;
        }
        QJsonValue answer;
        QString failure;
        try {
            const ApiService::Params body{{QStringLiteral("comment_id"), QString::number(commentId)}};
            answer = co_await m_api->post(QStringLiteral("like_comment"), body);
        } catch (...) {
            failure = friendlyError(std::current_exception(), QStringLiteral("ثبت پسند"));
        }
        // The wait may end after this object is gone, so self is tested before any member is read.
        // The entry is looked up afresh because the hash may have changed meanwhile.
        if (!self || generation != m_generation || !m_entries.contains(commentId))
            co_return;
        Entry &e = m_entries[commentId];
        if (!failure.isNull()) {
            e.inFlight = false;
            e.wish = e.serverLiked;
            Q_EMIT markChanged(commentId);
            Q_EMIT failed(commentId, failure);
            co_return;
        }
        const QJsonObject o = answer.toObject();
        const bool before = e.serverLiked;
        // An answer without the liked field counts as a toggle that worked, so the known state
        // flips.
        e.serverLiked = o.contains(QStringLiteral("liked")) ? o.value(QStringLiteral("liked")).toVariant().toBool() : !e.serverLiked;
        if (o.value(QStringLiteral("likes")).isDouble())
            e.serverCount = o.value(QStringLiteral("likes")).toInt();
        else if (o.value(QStringLiteral("likes_count")).isDouble())
            e.serverCount = o.value(QStringLiteral("likes_count")).toInt();
        else
            e.serverCount = qMax(0, e.serverCount + (e.serverLiked ? 1 : 0) - (before ? 1 : 0));
        // A second tap during the request returns the wish to its start while the server has
        // toggled, so the loop sends one more request to undo the first.
        if (e.wish == e.serverLiked) {
            e.inFlight = false;
            Q_EMIT markChanged(commentId);
            co_return;
        }
        Q_EMIT markChanged(commentId);
    }
}
