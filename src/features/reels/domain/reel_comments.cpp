/*
 * Reads and edits comment maps in place. idOf() decides which maps have a usable identity, view()
 * turns one into display values with fallbacks, and Thread holds the top-level comments plus a
 * hash of fetched replies keyed by parent id. Changes go straight into the stored maps, either
 * through pointers from comment() and find() or inside togglePin(), restorePins() and remove(), so
 * the next view() of the same map shows them.
 */
#include "reel_comments.h"

#include "reel_record.h"

#include "data/api/server_config.h"
#include "foundation/json_read.h"

#include <algorithm>

namespace ReelComments {

namespace {

const QString kId = QStringLiteral("id");
const QString kLikes = QStringLiteral("likes_count");
const QString kLiked = QStringLiteral("is_liked");
const QString kPinned = QStringLiteral("is_pinned");
const QString kReplies = QStringLiteral("replies_count");

bool present(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    // A missing key reads as undefined; an explicit null is treated the same way.
    return !v.isUndefined() && !v.isNull();
}

QString textOf(const QJsonObject &o, const QString &key)
{
    return JsonRead::text(o.value(key)).trimmed();
}

} // namespace

std::optional<qint64> idOf(const QJsonObject &comment)
{
    const QJsonValue v = comment.value(kId);
    if (v.isDouble()) {
        const auto id = JsonRead::integerFrom(v.toDouble());
        // Zero and negative ids count as none in both branches: the text " 5 " gives 5, while "0"
        // gives nothing.
        if (id && *id > 0)
            return id;
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 id = v.toString().trimmed().toLongLong(&ok);
        if (ok && id > 0)
            return id;
    }
    return std::nullopt;
}

std::optional<View> view(const QJsonObject &c, const ServerConfig &server)
{
    const std::optional<qint64> id = idOf(c);
    if (!id)
        return std::nullopt;
    View v;
    v.id = *id;
    v.name = textOf(c, QStringLiteral("username"));
    // textOf() trims, so a name made only of spaces also falls through to the next choice.
    if (v.name.isEmpty())
        v.name = textOf(c, QStringLiteral("display_name"));
    if (v.name.isEmpty())
        v.name = QStringLiteral("کاربر");
    v.initial = textOf(c, QStringLiteral("avatar_initial"));
    if (v.initial.isEmpty())
        v.initial = v.name.left(1);
    if (v.initial.isEmpty())
        v.initial = QStringLiteral("؟");
    v.avatarUrl = ReelRecord::absoluteUrl(server, textOf(c, QStringLiteral("avatar")));
    v.verified = JsonRead::flag(c.value(QStringLiteral("is_verified")));
    v.timeAgo = textOf(c, QStringLiteral("time_ago"));
    v.text = JsonRead::text(c.value(QStringLiteral("text")));
    v.likes = std::max<qint64>(0, JsonRead::integer(c.value(kLikes)));
    v.liked = JsonRead::flag(c.value(kLiked));
    v.pinned = JsonRead::flag(c.value(kPinned));
    v.canPin = JsonRead::flag(c.value(QStringLiteral("can_pin")));
    v.canDelete = JsonRead::flag(c.value(QStringLiteral("can_delete")));
    v.replies = std::max<qint64>(0, JsonRead::integer(c.value(kReplies)));
    return v;
}

void toggleLike(QJsonObject &comment)
{
    // Both old values are read before either is written, since the step depends on the old state:
    // liked with 5 becomes unliked with 4, and liked with 0 stays at 0.
    const bool liked = JsonRead::flag(comment.value(kLiked));
    const qint64 count = std::max<qint64>(0, JsonRead::integer(comment.value(kLikes)));
    comment.insert(kLiked, !liked);
    comment.insert(kLikes, std::max<qint64>(0, JsonRead::saturatingAdd(count, liked ? -1 : 1)));
}

void addReplies(QJsonObject &comment, qint64 delta, qint64 missingAs)
{
    // `missingAs` replaces only an absent or null count: with `missingAs` 1 and `delta` -1 the
    // result is 0.
    const qint64 count = present(comment, kReplies) ? JsonRead::integer(comment.value(kReplies)) : missingAs;
    comment.insert(kReplies, std::max<qint64>(0, JsonRead::saturatingAdd(count, delta)));
}

// The pointer aims into m_comments, so use it before setComments() or remove() changes the list. A
// comment without a usable id never matches, because an empty optional equals no number.
QJsonObject *Thread::comment(qint64 id)
{
    for (QJsonObject &c : m_comments) {
        if (idOf(c) == id)
            return &c;
    }
    return nullptr;
}

// Without a parent, the top level is searched first and then the replies of every parent; with
// one, only that parent's fetched replies are searched.
QJsonObject *Thread::find(qint64 id, std::optional<qint64> parentId)
{
    if (!parentId) {
        if (QJsonObject *c = comment(id))
            return c;
    }
    for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
        if (parentId && it.key() != *parentId)
            continue;
        for (QJsonObject &r : it.value()) {
            if (idOf(r) == id)
                return &r;
        }
    }
    return parentId ? nullptr : comment(id);
}

QSet<qint64> Thread::pinnedIds() const
{
    QSet<qint64> out;
    for (const QJsonObject &c : m_comments) {
        if (JsonRead::flag(c.value(kPinned)))
            if (const auto id = idOf(c))
                out.insert(*id);
    }
    return out;
}

QSet<qint64> Thread::togglePin(qint64 id)
{
    // Taken before the flags are cleared, because this set is what restorePins() needs. With 3
    // pinned, togglePin(7) returns {3} and leaves only 7 pinned; togglePin(3) leaves none.
    const QSet<qint64> before = pinnedIds();
    const bool wasPinned = before.contains(id);
    for (QJsonObject &c : m_comments)
        c.insert(kPinned, 0);
    if (!wasPinned) {
        if (QJsonObject *c = comment(id))
            c->insert(kPinned, 1);
    }
    return before;
}

void Thread::restorePins(const QSet<qint64> &pinned)
{
    // Every comment is rewritten, so a pin set since the snapshot is cleared too. Matching by id
    // keeps this right even if the list was reordered.
    for (QJsonObject &c : m_comments) {
        const auto id = idOf(c);
        c.insert(kPinned, id && pinned.contains(*id) ? 1 : 0);
    }
}

void Thread::remove(qint64 id, bool isReply, std::optional<qint64> parentId)
{
    if (isReply && parentId) {
        // Checked first because operator[] would insert an empty list, and hasReplies() would then
        // report replies that were never fetched.
        if (m_replies.contains(*parentId)) {
            QList<QJsonObject> &list = m_replies[*parentId];
            list.erase(std::remove_if(list.begin(), list.end(), [id](const QJsonObject &r) { return idOf(r) == id; }), list.end());
        }
        // The parent's count drops even when its replies were not fetched.
        if (QJsonObject *parent = comment(*parentId))
            addReplies(*parent, -1, 1);
        return;
    }
    m_comments.erase(std::remove_if(m_comments.begin(), m_comments.end(), [id](const QJsonObject &c) { return idOf(c) == id; }),
                     m_comments.end());
}

} // namespace ReelComments
