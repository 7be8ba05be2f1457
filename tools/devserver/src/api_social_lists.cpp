// The social lists' reads: notifications, a user's own comments, the follow requests of the
// signed-in user and the advertisement slides, with some sample rows sent in the loose shapes
// the product's server sends at times (see `sample_shapes`).
#include "api.h"

#include "database.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace devserver {

namespace {

// Throws rather than returns, so the checks that call it need no return after them; the action
// ends there with this status and message.
[[noreturn]] void failWith(int status, const QString &message)
{
    throw ApiError{status, message};
}

// A number sent as its text ("12", "4.5").
QJsonValue asText(const QJsonValue &v)
{
    if (v.isDouble()) {
        // A whole number is printed through qint64 so that it carries no fraction or exponent:
        // 12.0 equals double(12) and gives "12", while 4.5 differs from double(4) and is printed
        // as "4.5".
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    // Text, booleans and null come back unchanged.
    return v;
}

// Applies one shape: {"drop": [keys], "text": [keys], "set": {key: value}}.
QJsonObject applyShape(QJsonObject o, const QJsonObject &shape)
{
    // The order is drop, text, set, so a later step wins: a key in both "drop" and "set" ends with
    // the set value. A step absent from the shape reads as an empty array or object and does
    // nothing, so an empty shape leaves the record as it was.
    for (const QJsonValue &k : shape.value(QStringLiteral("drop")).toArray())
        o.remove(k.toString());
    for (const QJsonValue &k : shape.value(QStringLiteral("text")).toArray()) {
        const QString key = k.toString();
        if (o.contains(key))
            o.insert(key, asText(o.value(key)));
    }
    const QJsonObject set = shape.value(QStringLiteral("set")).toObject();
    // Values are written as they stand, so a null here leaves the key present with null, unlike
    // "drop", which takes the key away.
    for (auto it = set.begin(); it != set.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

} // namespace

// Finds the caller from the request and gives 0 when there is no token. The Authorization header
// comes first; the `token` query value is read only if the header yields nothing, which includes a
// header that does not start with exactly "Bearer " (seven characters, case-sensitive).
qint64 ApiHandler::userOf(const HttpRequest &request)
{
    QByteArray token = request.header("Authorization");
    if (token.startsWith("Bearer "))
        token = token.mid(7).trimmed();
    else
        token.clear();
    if (token.isEmpty())
        token = request.queryValue(QStringLiteral("token")).toUtf8();
    return token.isEmpty() ? 0 : userForToken(token);
}

// Looks up the shape by kind and row id, the primary key of sample_shapes, so at most one applies.
// With no stored row the text is empty and the record goes back untouched; text that is not a JSON
// object parses to an empty shape and changes nothing either.
QJsonObject ApiHandler::shaped(const QString &kind, qint64 rowId, QJsonObject record)
{
    const QString text = m_db.value(QStringLiteral("SELECT shape FROM sample_shapes WHERE kind = ? AND row_id = ?"), {kind, rowId}).toString();
    if (text.isEmpty())
        return record;
    const QJsonObject shape = QJsonDocument::fromJson(text.toUtf8()).object();
    // The outer shape goes first, so the actor step works on its result: if "drop" removed the
    // actor or "set" made it null, the isObject test fails and the actor is not put back.
    record = applyShape(record, shape);
    // The actor of a notification has a shape of its own.
    if (shape.contains(QStringLiteral("actor")) && record.value(QStringLiteral("actor")).isObject())
        record.insert(QStringLiteral("actor"), applyShape(record.value(QStringLiteral("actor")).toObject(),
                                                          shape.value(QStringLiteral("actor")).toObject()));
    return record;
}

void ApiHandler::registerSocialListActions()
{
    add(QStringLiteral("get_notifications"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 offset = c.optInteger(QStringLiteral("offset"), 0);
        const qint64 limit = c.optInteger(QStringLiteral("limit"), 100);
        if (offset < 0)
            failWith(400, QStringLiteral("پارامتر offset نباید منفی باشد"));
        // Both ends are allowed: 1 and 500 pass, 0 and 501 answer 400.
        if (limit < 1 || limit > 500)
            failWith(400, QStringLiteral("پارامتر limit باید بین ۱ و 500 باشد"));
        // The id breaks ties between rows of the same created_at, which keeps the order fixed from
        // one page to the next, so paging by offset does not repeat or skip such rows.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT * FROM notifications WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?"),
                                          {user, limit, offset});
        QJsonArray out;
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            out.append(shaped(QStringLiteral("notification"), row.value(QStringLiteral("id")).toInteger(), notificationRecord(row)));
        }
        return out;
    });

    add(QStringLiteral("get_user_comments"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 target = c.integer(QStringLiteral("user_id"));
        // An unknown user answers 404, but a user whose comments the caller may not see gives an
        // empty list below, not an error.
        if (target <= 0 || m_db.count(QStringLiteral("SELECT COUNT(*) FROM users WHERE id = ?"), {target}) == 0)
            failWith(404, QStringLiteral("کاربر یافت نشد"));
        if (!canSee(c.userId, target))
            return QJsonArray();
        // The user columns are named one by one because a row becomes a JSON object keyed by
        // column name: with u.* the user's id would overwrite the comment's id, which the loop
        // below relies on.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT c.*, u.username, u.display_name, u.avatar, u.is_verified FROM comments c JOIN users u ON u.id = c.user_id"
                                                         " WHERE c.user_id = ? ORDER BY c.created_at DESC, c.id DESC LIMIT 200"), {target});
        QJsonArray out;
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            const qint64 id = row.value(QStringLiteral("id")).toInteger();
            QJsonObject o = commentRecord(row, c.userId);
            const QJsonObject t = titleRecord(row.value(QStringLiteral("title_id")).toInteger());
            o.insert(QStringLiteral("movie_title"), t.value(QStringLiteral("title")));
            o.insert(QStringLiteral("movie_poster"), t.value(QStringLiteral("poster_url")));
            o.insert(QStringLiteral("poster_url"), t.value(QStringLiteral("poster_url")));
            o.insert(QStringLiteral("movie_rating"), t.value(QStringLiteral("rating")));
            // A textual year is used as it is; otherwise the first four characters of release_date
            // serve, so "2021-05-03" gives "2021". With neither, the year is an empty text.
            const QString year = t.value(QStringLiteral("year")).isString() ? t.value(QStringLiteral("year")).toString()
                                                                             : t.value(QStringLiteral("release_date")).toString().left(4);
            o.insert(QStringLiteral("movie_year"), year);
            o.insert(QStringLiteral("is_series"), t.value(QStringLiteral("is_series")).toBool() ? 1 : 0);
            // Counts direct replies only; a reply to a reply has another parent_id.
            o.insert(QStringLiteral("replies_count"),
                     m_db.count(QStringLiteral("SELECT COUNT(*) FROM comments WHERE parent_id = ?"), {id}));
            // Shaping comes last so that a shape can also drop or change the keys added above.
            out.append(shaped(QStringLiteral("user_comment"), id, o));
        }
        return out;
    });

    add(QStringLiteral("get_follow_requests"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        // Both tables have a created_at, so the request's own time needs the alias; under the same
        // name one of the two would be lost in the row object. The row's id is the follower's user
        // id.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT u.*, f.created_at AS requested_at FROM follows f JOIN users u ON u.id = f.follower_id"
                                                         " WHERE f.following_id = ? AND f.status = 'pending' ORDER BY f.created_at DESC"), {c.userId});
        QJsonArray out;
        for (const QJsonValue &v : rows) {
            const QJsonObject row = v.toObject();
            QJsonObject u = publicUser(row);
            u.insert(QStringLiteral("follower_id"), row.value(QStringLiteral("id")));
            u.insert(QStringLiteral("time_ago"), timeAgo(row.value(QStringLiteral("requested_at")).toInteger()));
            // The follows table has no id of its own, so a "follow_request" shape is keyed by the
            // follower's user id.
            out.append(shaped(QStringLiteral("follow_request"), row.value(QStringLiteral("id")).toInteger(), u));
        }
        return out;
    });

    // Three slides of the home's list: a picture as a full address, none, and a relative path.
    add(QStringLiteral("get_sliders"), Kind::Read, false, [this](ApiCall &) -> QJsonValue {
        const QJsonArray all = sliders();
        QJsonArray out;
        for (qsizetype i = 0; i < all.size() && i < 3; ++i) {
            // This is a copy, so the edits stay in this answer. Only a path with a leading slash
            // gets the {origin} prefix; a first slide that already has a full address is left
            // alone.
            QJsonObject s = all.at(i).toObject();
            const QString path = s.value(QStringLiteral("image_url")).toString();
            if (i == 0 && path.startsWith(QLatin1Char('/')))
                s.insert(QStringLiteral("image_url"), QStringLiteral("{origin}") + path);
            else if (i == 1)
                s.insert(QStringLiteral("image_url"), QString());
            out.append(s);
        }
        return out;
    });
}

} // namespace devserver
