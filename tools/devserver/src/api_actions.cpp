// The actions of api.php: parameters, checks and answers.
#include "api.h"

#include "database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace devserver {

namespace {

// Every refusal made directly in this file goes through here. The ApiError is thrown by value, so
// a failed check leaves the action's lambda at once and none of its later steps run. Because of
// [[noreturn]] the code after a check may rely on it, as with the null test of the video part in
// create_reel.
[[noreturn]] void fail(int status, const QString &message)
{
    throw ApiError{status, message};
}

// Turns the UTF-8 bytes of a plain literal into a QString at run time. QStringLiteral needs the
// literal itself, so it could not be used inside a helper that takes a pointer.
QString S(const char *s)
{
    return QString::fromUtf8(s);
}

// Refuses a value outside 1..max instead of clamping it: with a max of 200, limit=200 passes and
// limit=201 or limit=0 answers 400. The fallback goes through the same check, so a caller must
// pass one that lies in the range, or a call without the parameter would be refused.
int boundedLimit(const ApiCall &c, const QString &name, int fallback, int max)
{
    const qint64 v = c.optInteger(name, fallback);
    if (v < 1 || v > max)
        fail(400, QStringLiteral("پارامتر %1 باید بین ۱ و %2 باشد").arg(name).arg(max));
    // The range check has already bounded v by max, which is an int, so this narrowing loses
    // nothing.
    return int(v);
}

// A user's playlists come with their counts under the keys and in the types the product's
// server mixes, decided by the playlist's id: odd ids carry the title count as "count" (no
// "movies_count" or "items_count"), even ones as "movies_count"; ids divisible by 3 carry the
// like count as "likes", the others as "likes_count"; ids of the form 5n + 2 give both as text.
QJsonObject withLenientCounts(QJsonObject p)
{
    // Take a playlist with 4 titles and 9 likes. With id 7 it leaves as "count": "4" and
    // "likes_count": "9", since 7 is odd, not divisible by 3 and 7 % 5 is 2. With id 6 it leaves
    // as "movies_count": 4, "items_count": 4 and "likes": 9, all as numbers.
    const qint64 id = p.value(QStringLiteral("id")).toInteger();
    const qint64 items = p.value(QStringLiteral("movies_count")).toInteger();
    const qint64 likes = p.value(QStringLiteral("likes_count")).toInteger();
    const bool asText = id % 5 == 2;
    // Both counts pass through this one lambda, so a record has either two texts or two numbers,
    // not a mix.
    const auto number = [asText](qint64 n) { return asText ? QJsonValue(QString::number(n)) : QJsonValue(n); };
    // The counts were read above, before their keys are dropped here. Dropping all three first
    // means no old spelling survives next to the new one. The record was passed by value, so the
    // caller's own object keeps its keys.
    p.remove(QStringLiteral("movies_count"));
    p.remove(QStringLiteral("items_count"));
    p.remove(QStringLiteral("likes_count"));
    if (id % 2 == 1) {
        p.insert(QStringLiteral("count"), number(items));
    } else {
        // Both keys get the value read from "movies_count"; what "items_count" held before is not
        // used.
        p.insert(QStringLiteral("movies_count"), number(items));
        p.insert(QStringLiteral("items_count"), number(items));
    }
    p.insert(id % 3 == 0 ? QStringLiteral("likes") : QStringLiteral("likes_count"), number(likes));
    return p;
}

} // namespace

// Fills m_actions through add, one lambda per action. A lambda answers by returning the JSON value
// or refuses by throwing ApiError. The lambdas outlive this function, so they capture the local
// helpers by value; a capture by reference would dangle as soon as registration ends. They also
// hold `this`, so the handler has to stay at its address while its actions can be called.
void ApiHandler::registerActions()
{
    // Answers 404 unless the title exists. Ids of 0 or below are refused without asking the
    // database. Actions call it before they write a row that points at the title, so an unknown id
    // leaves nothing behind.
    auto requireTitle = [this](qint64 id) {
        if (id <= 0 || m_db.count(QStringLiteral("SELECT COUNT(*) FROM titles WHERE id = ?"), {id}) == 0)
            fail(404, S("فیلم یافت نشد"));
    };
    // The same test for users, with the 404 text chosen by the caller.
    auto requireUser = [this](qint64 id, const QString &message) {
        if (id <= 0 || m_db.count(QStringLiteral("SELECT COUNT(*) FROM users WHERE id = ?"), {id}) == 0)
            fail(404, message);
    };
    // Selects all columns of the user, the password ones included, so the row is used for lookups
    // or handed to publicUser and is not answered as it is. An empty object means that there is no
    // such user.
    auto userRow = [this](qint64 id) { return m_db.row(QStringLiteral("SELECT * FROM users WHERE id = ?"), {id}); };

    // --- Catalogue ---------------------------------------------------------------------------
    add(QStringLiteral("home_preload"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue { return homePreload(c.userId); });

    add(QStringLiteral("get_movies"), Kind::Read, false, [this](ApiCall &) -> QJsonValue {
        // This action reads no parameters, so the 1000 is a fixed cap: when there are more titles,
        // those with the lowest added_seq are left out.
        return titlesWhere({}, {}, QStringLiteral("added_seq DESC"), 1000);
    });

    add(QStringLiteral("get_movies_paginated"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue {
        const qint64 page = c.integer(QStringLiteral("page"));
        const int limit = boundedLimit(c, QStringLiteral("limit"), 20, 200);
        // boundedLimit accepts a missing limit and would go on with 20, so this separate test is
        // what makes the parameter required here.
        if (!c.has(QStringLiteral("limit")))
            fail(400, S("پارامتر limit الزامی است"));
        // The upper bound keeps later arithmetic small: page fits an int, and even page 100000
        // with the largest limit of 200 gives 100000 * 200 = 20,000,000, far below the int
        // maximum.
        if (page < 1 || page > 100000)
            fail(400, S("پارامتر page باید از ۱ شروع شود"));
        return paginated(c.text(QStringLiteral("category")), int(page), limit);
    });

    add(QStringLiteral("search"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue {
        const QString q = c.text(QStringLiteral("q")).trimmed();
        const qint64 page = c.optInteger(QStringLiteral("page"), 1);
        const int limit = boundedLimit(c, QStringLiteral("limit"), 20, 200);
        if (page < 1)
            fail(400, S("پارامتر page باید از ۱ شروع شود"));
        // Counts the search before anything is looked up, so texts that find nothing are recorded
        // as well, and asking for page 2 of the same text adds another hit. The lower-cased text
        // is the key: "Dark" and "dark" share one row. The upsert needs a unique key on query.
        m_db.exec(QStringLiteral("INSERT INTO searches (query, hits) VALUES (?, 1) ON CONFLICT(query) DO UPDATE SET hits = hits + 1"), {q.toLower()});
        const std::optional<QString> pattern = containsPattern(q);
        // A text that no row can hold is a valid search without results, so the answer is an empty
        // list and not an error.
        if (!pattern)
            return QJsonArray();
        // The offset skips the earlier pages: page 3 with a limit of 20 starts at (3 - 1) * 20 =
        // 40. The id as second sort key gives titles with equal views a fixed order; without it a
        // title could show up on two pages or on none.
        return titlesWhere(QStringLiteral("search LIKE ? ESCAPE '\\'"), {*pattern}, QStringLiteral("views DESC, id"), limit, int((page - 1) * limit));
    });

    add(QStringLiteral("get_top_searches"), Kind::Read, false, [this](ApiCall &) -> QJsonValue {
        // The list comes from the is_trending mark and the view counts of the titles. The hits
        // that the search action collects in `searches` play no part in it.
        return titlesWhere(QStringLiteral("is_trending = 1"), {}, QStringLiteral("views DESC, id"), 10);
    });

    // Open to signed-out callers, who get the title record as titleRecord builds it. For a
    // signed-in user the answer is completed with that user's own favourite state.
    add(QStringLiteral("get_movie_details"), Kind::Read, false, [this, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        requireTitle(id);
        QJsonObject t = titleRecord(id);
        // Without a user there is no row to look for in favorites, so the key is left as the
        // record has it instead of being set to false.
        if (c.userId > 0)
            t.insert(QStringLiteral("is_favorite"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM favorites WHERE user_id = ? AND title_id = ?"), {c.userId, id}) > 0);
        return t;
    });

    // Shared by the title and the episode links. The column name is pasted into the SQL because a
    // placeholder can stand for a value but not for a name, so `column` has to be a fixed word
    // from this file and must not come from a request. The id is bound as usual.
    auto linksOf = [this](const QString &column, qint64 id, const QString &subtitle) {
        QJsonArray links;
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT id, json FROM links WHERE %1 = ? ORDER BY id").arg(column), {id});
        for (const QJsonValue &v : rows) {
            QJsonObject l = QJsonDocument::fromJson(v.toObject().value(QStringLiteral("json")).toString().toUtf8()).object();
            // The row's own id replaces an "id" that the stored JSON may carry, so the id sent out
            // is the one of the links table.
            l.insert(QStringLiteral("id"), v.toObject().value(QStringLiteral("id")));
            links.append(l);
        }
        return QJsonObject{{QStringLiteral("links"), links}, {QStringLiteral("subtitle_url"), subtitle}};
    };

    add(QStringLiteral("get_movie_links"), Kind::Read, false, [this, requireTitle, linksOf](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("movie_id"));
        requireTitle(id);
        // The subtitle address belongs to the title, not to a link, so it is read from the title
        // record and sent once beside the list.
        return linksOf(QStringLiteral("title_id"), id, titleRecord(id).value(QStringLiteral("subtitle_url")).toString());
    });

    add(QStringLiteral("get_episode_links"), Kind::Read, false, [this, linksOf](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("episode_id"));
        // One read does two jobs: it fetches the episode and tells whether it exists. A missing
        // row reads as empty text, which leads to the 404 below; a row with an empty json column
        // would be treated the same way.
        const QString json = m_db.value(QStringLiteral("SELECT json FROM episodes WHERE id = ?"), {id}).toString();
        if (json.isEmpty())
            fail(404, S("قسمت یافت نشد"));
        const QJsonObject e = QJsonDocument::fromJson(json.toUtf8()).object();
        return linksOf(QStringLiteral("episode_id"), id, e.value(QStringLiteral("subtitle_url")).toString());
    });

    // Groups the episodes into seasons in one pass. The query sorts by season first, so all rows
    // of a season are neighbours and a change of season_number marks the end of a group. Without
    // that sorting one season could come out in several pieces.
    add(QStringLiteral("get_movie_episodes"), Kind::Read, false, [this, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("movie_id"));
        requireTitle(id);
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT season_number, json FROM episodes WHERE title_id = ? ORDER BY season_number, episode_number"), {id});
        QJsonArray seasons;
        QJsonArray current;
        // -1 means that no season is open yet. Season 0 is a real season and is sent, which is why
        // flush tests for >= 0 and not for > 0.
        qint64 season = -1;
        // Closes the open season: it appends the collected episodes as one object and empties
        // `current` for the next. It works on the enclosing variables by reference and is used
        // inside this call only.
        auto flush = [&] {
            if (season >= 0) {
                // A season in the older shape (episodes numbered by "number") comes as "season",
                // with its episodes in reverse: the client has to sort them itself.
                const bool older = !current.isEmpty() && !current.first().toObject().contains(QStringLiteral("episode_number"));
                // The shape is judged by the first episode alone, so the episodes of one season
                // are expected to share it. In the older shape, episodes stored as 1, 2, 3 go out
                // as 3, 2, 1.
                if (older) {
                    QJsonArray reversed;
                    for (qsizetype i = current.size() - 1; i >= 0; --i)
                        reversed.append(current.at(i));
                    current = reversed;
                }
                seasons.append(QJsonObject{{older ? QStringLiteral("season") : QStringLiteral("season_number"), season},
                                           {QStringLiteral("title"), QStringLiteral("فصل %1").arg(season)},
                                           {QStringLiteral("episodes_count"), current.size()},
                                           {QStringLiteral("episodes"), current}});
            }
            current = QJsonArray();
        };
        for (const QJsonValue &v : rows) {
            const qint64 s = v.toObject().value(QStringLiteral("season_number")).toInteger();
            if (s != season) {
                // flush reads `season`, so it has to run before the new number is stored; the
                // other way round the finished episodes would be labelled with the next season.
                flush();
                season = s;
            }
            current.append(QJsonDocument::fromJson(v.toObject().value(QStringLiteral("json")).toString().toUtf8()).object());
        }
        // The loop closes a season when the next one begins, so the last season is still open
        // here. For a title without episodes `season` is still -1, nothing is appended, and
        // "seasons" is an empty list.
        flush();
        return QJsonObject{{QStringLiteral("movie_id"), id}, {QStringLiteral("seasons"), seasons}};
    });

    add(QStringLiteral("get_movie_cast"), Kind::Read, false, [this, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("movie_id"));
        requireTitle(id);
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT a.id, a.json, tc.role, tc.character FROM title_cast tc JOIN actors a ON a.id = tc.actor_id"
                                                         " WHERE tc.title_id = ? ORDER BY tc.position"), {id});
        QJsonArray out;
        for (const QJsonValue &v : rows) {
            // The viewer is given as 0, unlike in the other actor actions of this file, so the
            // cast is built as for a signed-out caller whoever asks.
            QJsonObject a = actorRecord(v.toObject(), 0);
            a.insert(QStringLiteral("actor_id"), v.toObject().value(QStringLiteral("id")));
            // Role and character belong to the link between actor and title, not to the actor, so
            // they are taken from the joined title_cast columns and added to each record.
            a.insert(QStringLiteral("role"), v.toObject().value(QStringLiteral("role")));
            a.insert(QStringLiteral("character"), v.toObject().value(QStringLiteral("character")));
            out.append(a);
        }
        return out;
    });

    // --- Comments on titles ------------------------------------------------------------------
    add(QStringLiteral("get_comments"), Kind::Read, false, [this, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("movie_id"));
        requireTitle(id);
        // c.userId may be 0 here, as the action does not need a sign-in; commentsFor gets it as
        // the viewer.
        return commentsFor(id, c.userId);
    });

    // Adds a top-level comment with an optional rating. All checks come before the insert, so a
    // refused call stores nothing.
    add(QStringLiteral("add_comment"), Kind::Write, true, [this, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        const QString text = c.text(QStringLiteral("comment")).trimmed();
        // A missing parameter would quietly be taken as "no spoiler" by the fallback in the next
        // step, so its presence is demanded first.
        if (!c.has(QStringLiteral("has_spoiler")))
            fail(400, S("پارامتر has_spoiler الزامی است"));
        const bool spoiler = c.flag(QStringLiteral("has_spoiler"), false);
        // A rating is a decimal with at least one digit after the point ("4.0", "3.5").
        static const QRegularExpression ratingRe(QStringLiteral("^[0-9]+\\.[0-9]+$"));
        // The test looks at the raw text because the written form is gone once it is a number:
        // "4.0" passes, while "4", "4." and "-1.0" are refused. A call without a rating skips the
        // test and is stored with 0.
        if (c.has(QStringLiteral("rating")) && !ratingRe.match(c.raw(QStringLiteral("rating"))).hasMatch())
            fail(400, S("امتیاز باید عددی اعشاری مانند 4.0 باشد"));
        const double rating = c.number(QStringLiteral("rating"), 0);
        requireTitle(titleId);
        // Both ends are allowed: 5.0 is stored, 5.1 is refused.
        if (rating < 0 || rating > 5)
            fail(400, S("امتیاز باید بین ۰ و ۵ باشد"));
        // size() counts UTF-16 units, so a character outside the basic plane, such as many emoji,
        // counts as two of the 4000.
        if (text.size() > 4000)
            fail(400, S("متن نظر بیش از حد طولانی است"));
        // A NULL parent_id is what marks a comment as the start of a thread; reply_comment fills
        // the column instead.
        const qint64 id = m_db.insert(QStringLiteral("INSERT INTO comments (title_id, user_id, parent_id, text, rating, has_spoiler, created_at) VALUES (?, ?, NULL, ?, ?, ?, ?)"),
                                      {titleId, user, text, rating, spoiler ? 1 : 0, now()});
        // The new id is sent under two names, and reply_comment answers in the same shape.
        return QJsonObject{{QStringLiteral("comment_id"), id}, {QStringLiteral("id"), id}};
    }, S("نظر شما ثبت شد"));

    // Answers a comment and tells its author. The text is the one thing the caller supplies
    // besides the parent's id; author, title and time are set here.
    add(QStringLiteral("reply_comment"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 parent = c.integer(QStringLiteral("comment_id"));
        const QString text = c.text(QStringLiteral("text")).trimmed();
        const QJsonObject p = m_db.row(QStringLiteral("SELECT * FROM comments WHERE id = ?"), {parent});
        if (p.isEmpty())
            fail(404, S("نظر یافت نشد"));
        // The title is taken from the parent comment and not from the request, so a reply cannot
        // end up under a different title than the comment it answers.
        const qint64 titleId = p.value(QStringLiteral("title_id")).toInteger();
        const qint64 id = m_db.insert(QStringLiteral("INSERT INTO comments (title_id, user_id, parent_id, text, created_at) VALUES (?, ?, ?, ?, ?)"),
                                      {titleId, c.userId, parent, text, now()});
        // The notification carries the id of the new reply, so it can be sent only after the
        // insert. It goes to the author of the parent comment.
        notify(p.value(QStringLiteral("user_id")).toInteger(), QStringLiteral("movie_comment_reply"), c.userId, S("پاسخ به نظر شما"), text,
               QStringLiteral("nivra://open/movie/%1").arg(titleId), QJsonObject{{QStringLiteral("comment_id"), id}, {QStringLiteral("parent_comment_id"), parent}, {QStringLiteral("movie_id"), titleId}});
        return QJsonObject{{QStringLiteral("comment_id"), id}, {QStringLiteral("id"), id}};
    }, S("پاسخ شما ثبت شد"));

    // A toggle: the first call likes, the next takes the like back. The comment is loaded first,
    // both to refuse unknown ids and because its author and title are needed for the notification.
    add(QStringLiteral("like_comment"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("comment_id"));
        const QJsonObject p = m_db.row(QStringLiteral("SELECT * FROM comments WHERE id = ?"), {id});
        if (p.isEmpty())
            fail(404, S("نظر یافت نشد"));
        bool liked = false;
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM comment_likes WHERE comment_id = ? AND user_id = ?"), {id, c.userId}) > 0) {
            m_db.exec(QStringLiteral("DELETE FROM comment_likes WHERE comment_id = ? AND user_id = ?"), {id, c.userId});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO comment_likes (comment_id, user_id) VALUES (?, ?)"), {id, c.userId});
            liked = true;
            const qint64 titleId = p.value(QStringLiteral("title_id")).toInteger();
            // Sent when a like is set, not when it is removed. A like, an unlike and a new like
            // therefore call notify twice.
            notify(p.value(QStringLiteral("user_id")).toInteger(), QStringLiteral("movie_comment_like"), c.userId, S("پسندیدن نظر"), S("نظر شما را پسندید"),
                   QStringLiteral("nivra://open/movie/%1").arg(titleId), QJsonObject{{QStringLiteral("comment_id"), id}, {QStringLiteral("movie_id"), titleId}});
        }
        // The count is taken after the change, so the number already includes or lacks the
        // caller's own like.
        return QJsonObject{{QStringLiteral("liked"), liked},
                           {QStringLiteral("likes"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM comment_likes WHERE comment_id = ?"), {id})}};
    });

    add(QStringLiteral("delete_comment"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("comment_id"));
        const QJsonObject p = m_db.row(QStringLiteral("SELECT * FROM comments WHERE id = ?"), {id});
        if (p.isEmpty())
            fail(404, S("نظر یافت نشد"));
        // The existence test comes first, so an unknown id answers 404 and another user's comment
        // 403.
        if (p.value(QStringLiteral("user_id")).toInteger() != c.userId)
            fail(403, S("فقط نویسنده نظر می‌تواند آن را حذف کند"));
        // The comment goes with its whole thread of replies.
        m_db.exec(QStringLiteral("WITH RECURSIVE t(id) AS (SELECT ? UNION SELECT c.id FROM comments c JOIN t ON c.parent_id = t.id)"
                                 " DELETE FROM comment_likes WHERE comment_id IN t"), {id});
        // The likes had to go first: both statements find the thread by following parent_id
        // through `comments`, and after this one there is nothing left to follow. If 8 answers 5
        // and 9 answers 8, deleting 5 collects 5, 8 and 9. UNION drops ids seen before, so the
        // recursion ends even if parents formed a loop.
        m_db.exec(QStringLiteral("WITH RECURSIVE t(id) AS (SELECT ? UNION SELECT c.id FROM comments c JOIN t ON c.parent_id = t.id)"
                                 " DELETE FROM comments WHERE id IN t"), {id});
        return QJsonObject{{QStringLiteral("deleted"), true}};
    }, S("نظر حذف شد"));

    // --- Saved titles ------------------------------------------------------------------------
    add(QStringLiteral("get_favorites"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        // The fallback equals the maximum, so a call without a limit gets as many rows as the
        // action can give.
        const int limit = boundedLimit(c, QStringLiteral("limit"), 1000, 1000);
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT f.title_id, f.created_at, t.json FROM favorites f JOIN titles t ON t.id = f.title_id"
                                                         " WHERE f.user_id = ? ORDER BY f.created_at DESC, f.title_id DESC LIMIT ?"), {user, limit});
        QJsonArray out;
        for (const QJsonValue &v : rows) {
            QJsonObject t = QJsonDocument::fromJson(v.toObject().value(QStringLiteral("json")).toString().toUtf8()).object();
            // Both keys come from the favorites row and are written over the title's stored JSON,
            // so the entry says which title was saved and when.
            t.insert(QStringLiteral("movie_id"), v.toObject().value(QStringLiteral("title_id")));
            // created_at holds seconds since 1970 and goes out as ISO text in UTC: 0 would become
            // 1970-01-01T00:00:00Z.
            t.insert(QStringLiteral("added_at"), QDateTime::fromSecsSinceEpoch(v.toObject().value(QStringLiteral("created_at")).toInteger(), Qt::UTC).toString(Qt::ISODate));
            out.append(t);
        }
        return out;
    });

    add(QStringLiteral("add_favorite"), Kind::Write, true, [this, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        requireTitle(titleId);
        // With OR IGNORE, saving a title that is already saved is no error and keeps the first row
        // with its old created_at, so the title does not move up in get_favorites. This relies on
        // a unique key over user and title.
        m_db.exec(QStringLiteral("INSERT OR IGNORE INTO favorites (user_id, title_id, created_at) VALUES (?, ?, ?)"), {user, titleId, now()});
        return QJsonObject{{QStringLiteral("is_favorite"), true}};
    }, S("به فهرست ذخیره‌ها اضافه شد"));

    add(QStringLiteral("remove_favorite"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        // The title is not checked for existence: removing something that was not saved deletes no
        // row and still answers is_favorite false, so a client can repeat the call.
        m_db.exec(QStringLiteral("DELETE FROM favorites WHERE user_id = ? AND title_id = ?"), {user, titleId});
        return QJsonObject{{QStringLiteral("is_favorite"), false}};
    }, S("از فهرست ذخیره‌ها حذف شد"));

    // --- Actors --------------------------------------------------------------------------------
    add(QStringLiteral("get_actors"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue {
        const int limit = boundedLimit(c, QStringLiteral("limit"), 100, 500);
        // A negative offset is refused explicitly, because SQLite would read it as 0 and hide the
        // mistake.
        const qint64 offset = c.optInteger(QStringLiteral("offset"), 0);
        if (offset < 0)
            fail(400, S("پارامتر offset نباید منفی باشد"));
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT id, json FROM actors ORDER BY id LIMIT ? OFFSET ?"), {limit, offset});
        QJsonArray out;
        for (const QJsonValue &v : rows)
            out.append(actorRecord(v.toObject(), c.userId));
        return out;
    });

    add(QStringLiteral("get_actor"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        const QJsonObject row = m_db.row(QStringLiteral("SELECT id, json FROM actors WHERE id = ?"), {id});
        if (row.isEmpty())
            fail(404, S("بازیگر یافت نشد"));
        return actorRecord(row, c.userId);
    });

    add(QStringLiteral("get_actor_movies"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("actor_id"));
        // The separate test tells an unknown actor, who gets a 404, from a known one without
        // titles, who gets an empty list.
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM actors WHERE id = ?"), {id}) == 0)
            fail(404, S("بازیگر یافت نشد"));
        return titleList(m_db.rows(QStringLiteral("SELECT t.json FROM title_cast tc JOIN titles t ON t.id = tc.title_id WHERE tc.actor_id = ?"
                                                  " ORDER BY t.year DESC, t.id LIMIT 500"), {id}));
    });

    add(QStringLiteral("search_actors"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue {
        const std::optional<QString> pattern = containsPattern(c.text(QStringLiteral("q")).trimmed());
        if (!pattern)
            return QJsonArray();
        // One pattern serves both names, so it is bound twice, once per placeholder. Both columns
        // are lower-cased in the query because containsPattern has lower-cased the text.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT id, json FROM actors WHERE lower(name) LIKE ? ESCAPE '\\' OR lower(name_en) LIKE ? ESCAPE '\\'"
                                                         " ORDER BY id LIMIT 50"), {*pattern, *pattern});
        QJsonArray out;
        for (const QJsonValue &v : rows)
            out.append(actorRecord(v.toObject(), c.userId));
        return out;
    });

    add(QStringLiteral("get_actor_favorites"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        // The most recently added favourite comes first. Favourites added in the same second have
        // equal times, and the actor's id decides between them.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT a.id, a.json FROM actor_favorites f JOIN actors a ON a.id = f.actor_id"
                                                         " WHERE f.user_id = ? ORDER BY f.created_at DESC, a.id"), {user});
        QJsonArray out;
        for (const QJsonValue &v : rows)
            out.append(actorRecord(v.toObject(), c.userId));
        return out;
    });

    add(QStringLiteral("add_actor_favorite"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 actor = c.integer(QStringLiteral("actor_id"));
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM actors WHERE id = ?"), {actor}) == 0)
            fail(404, S("بازیگر یافت نشد"));
        // A repeated call keeps the first row and its time, as add_favorite does for titles.
        m_db.exec(QStringLiteral("INSERT OR IGNORE INTO actor_favorites (user_id, actor_id, created_at) VALUES (?, ?, ?)"), {user, actor, now()});
        return QJsonObject{{QStringLiteral("is_favorite"), true}};
    });

    add(QStringLiteral("remove_actor_favorite"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 actor = c.integer(QStringLiteral("actor_id"));
        m_db.exec(QStringLiteral("DELETE FROM actor_favorites WHERE user_id = ? AND actor_id = ?"), {user, actor});
        return QJsonObject{{QStringLiteral("is_favorite"), false}};
    });

    // --- Watch state ---------------------------------------------------------------------------
    add(QStringLiteral("get_continue_watching"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        // Another user's list is what their public profile shows as watched: readable when
        // their content is, empty otherwise.
        const qint64 other = c.has(QStringLiteral("user_id")) ? c.integer(QStringLiteral("user_id")) : 0;
        // For user 3 asking about user 8 the answer depends on canSee(3, 8). Asking for one's own
        // id, or sending 0 or less, goes on to the last line instead, where selfUser applies its
        // check.
        if (other > 0 && other != c.userId)
            return canSee(c.userId, other) ? continueWatching(other, 50) : QJsonArray();
        return continueWatching(c.selfUser(QStringLiteral("user_id")), 50);
    });

    add(QStringLiteral("get_watch_status"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        const qint64 episodeId = c.optInteger(QStringLiteral("episode_id"), 0);
        // Without an episode, a series answers its latest episode.
        const QJsonObject w = episodeId > 0
            ? m_db.row(QStringLiteral("SELECT * FROM watch_status WHERE user_id = ? AND title_id = ? AND episode_id = ?"), {user, titleId, episodeId})
            : m_db.row(QStringLiteral("SELECT * FROM watch_status WHERE user_id = ? AND title_id = ? ORDER BY updated_at DESC, episode_id DESC LIMIT 1"), {user, titleId});
        // Never having started the title is a normal state, so the answer is null data and not a
        // 404.
        if (w.isEmpty())
            return QJsonValue::Null;
        const qint64 position = w.value(QStringLiteral("position")).toInteger();
        const qint64 duration = w.value(QStringLiteral("duration")).toInteger();
        // Position 1140 of 1200 gives 1140 * 100.0 / 1200 = 95.0, which is just enough to count as
        // completed. A position beyond the end is capped at 100, and an unknown duration of 0
        // gives 0 instead of a division by zero.
        const double progress = duration > 0 ? qMin(100.0, position * 100.0 / duration) : 0.0;
        // save_watch_status stores 0 when the title was played without an episode. That 0 is an
        // internal marker, so it is turned into null in the answer.
        const qint64 ep = w.value(QStringLiteral("episode_id")).toInteger();
        QJsonObject out{
            {QStringLiteral("movie_id"), titleId},
            {QStringLiteral("episode_id"), ep > 0 ? QJsonValue(ep) : QJsonValue::Null},
            {QStringLiteral("position"), position},
            {QStringLiteral("duration"), duration},
            {QStringLiteral("progress"), progress},
            {QStringLiteral("completed"), progress >= 95.0 ? 1 : 0},
            // The names the player reads.
            {QStringLiteral("is_completed"), progress >= 95.0 ? 1 : 0},
            {QStringLiteral("duration_seconds"), duration},
            {QStringLiteral("quality"), w.value(QStringLiteral("quality"))},
            {QStringLiteral("updated_at"), QDateTime::fromSecsSinceEpoch(w.value(QStringLiteral("updated_at")).toInteger(), Qt::UTC).toString(Qt::ISODate)},
        };
        // The watch row knows the episode's id only; season and episode number are looked up in
        // the episode's JSON. A key missing there yields an undefined value, which
        // QJsonObject::insert does not store, so the key is absent from the answer too.
        if (ep > 0) {
            const QJsonObject e = QJsonDocument::fromJson(m_db.value(QStringLiteral("SELECT json FROM episodes WHERE id = ?"), {ep}).toString().toUtf8()).object();
            out.insert(QStringLiteral("season_number"), e.value(QStringLiteral("season_number")));
            out.insert(QStringLiteral("episode_number"), e.value(QStringLiteral("episode_number")));
        }
        return out;
    });

    // Keeps one row per user, title and episode and overwrites it at each save, so
    // get_watch_status finds the latest state and not a history.
    add(QStringLiteral("save_watch_status"), Kind::Write, true, [this, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        const qint64 position = c.integer(QStringLiteral("position"));
        const qint64 duration = c.integer(QStringLiteral("duration"));
        const qint64 episodeId = c.optInteger(QStringLiteral("episode_id"), 0);
        const QString quality = c.optText(QStringLiteral("quality"));
        requireTitle(titleId);
        if (position < 0 || duration < 0)
            fail(400, S("زمان پخش نباید منفی باشد"));
        // Checks the pair and not just the episode, so progress cannot be filed under a title the
        // episode does not belong to. Without an episode the test is skipped.
        if (episodeId > 0 && m_db.count(QStringLiteral("SELECT COUNT(*) FROM episodes WHERE id = ? AND title_id = ?"), {episodeId, titleId}) == 0)
            fail(400, S("این قسمت متعلق به این عنوان نیست"));
        // The three key columns must be covered by a unique key for the conflict clause to work.
        // It is also why "no episode" is stored as 0: SQLite treats NULLs in a unique key as
        // different, so with NULL each save would add a new row instead of updating the old one.
        m_db.exec(QStringLiteral("INSERT INTO watch_status (user_id, title_id, episode_id, position, duration, quality, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"
                                 " ON CONFLICT(user_id, title_id, episode_id) DO UPDATE SET position = excluded.position, duration = excluded.duration,"
                                 " quality = excluded.quality, updated_at = excluded.updated_at"),
                  {user, titleId, episodeId, position, duration, quality, now()});
        // Grows with each accepted save and not once per viewer. The search action sorts by this
        // column, so frequent saves also lift a title there.
        m_db.exec(QStringLiteral("UPDATE titles SET views = views + 1 WHERE id = ?"), {titleId});
        return QJsonObject{{QStringLiteral("saved"), true}};
    });

    // --- Account -------------------------------------------------------------------------------
    add(QStringLiteral("login"), Kind::Write, false, [this](ApiCall &c) -> QJsonValue {
        const QString identifier = c.text(QStringLiteral("identifier"));
        const QString password = c.text(QStringLiteral("password"), true);
        // signIn gives the same empty answer for each refusal, so one 401 text covers an unknown
        // name as well as a wrong password.
        const QString token = signIn(identifier, password);
        if (token.isEmpty())
            fail(401, S("نام کاربری یا رمز عبور اشتباه است"));
        // signIn returns just the token, so the user's id is found by resolving that token again.
        const qint64 id = userForToken(token.toLatin1());
        QJsonObject u = userRecord(id);
        // The token is put in by hand because it already exists; asking userRecord for one, as
        // register does, is meant for a user who has none yet.
        u.insert(QStringLiteral("token"), token);
        return u;
    }, S("ورود موفق"));

    // Creates an account and answers with the user record and a token, so the client needs no
    // login call afterwards. The name, password and contact checks all come before the insert.
    add(QStringLiteral("register"), Kind::Write, false, [this](ApiCall &c) -> QJsonValue {
        const QString username = c.text(QStringLiteral("username")).trimmed();
        QString display = c.text(QStringLiteral("display_name"), true).trimmed();
        const QString contact = c.text(QStringLiteral("contact"), true).trimmed();
        const QString password = c.text(QStringLiteral("password"), true);
        // A static local is built at the first call and reused after that. The name has been
        // trimmed, so blanks around it are forgiven, but a blank inside it is refused.
        static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z0-9_.]{3,30}$"));
        if (!nameRe.match(username).hasMatch())
            fail(400, S("نام کاربری باید ۳ تا ۳۰ حرف انگلیسی، رقم، نقطه یا زیرخط باشد"));
        if (password.size() < 6)
            fail(400, S("رمز عبور باید حداقل ۶ نویسه باشد"));
        // NOCASE makes "Sara" and "sara" the same name. It folds ASCII letters only, which is
        // enough because the pattern above admits no others.
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM users WHERE username = ? COLLATE NOCASE"), {username}) > 0)
            fail(409, S("این نام کاربری قبلاً گرفته شده است"));
        // The contact is optional and is stored as empty text when not given. Without the first
        // test the second user without a contact would clash with the first.
        if (!contact.isEmpty() && m_db.count(QStringLiteral("SELECT COUNT(*) FROM users WHERE contact = ? COLLATE NOCASE"), {contact}) > 0)
            fail(409, S("با این ایمیل یا شماره قبلاً حساب ساخته شده است"));
        if (display.isEmpty())
            display = username;
        // The buffer may start uninitialised because the next line overwrites all of it: 4 values
        // of quint32 are 4 * 4 = 16 bytes. Size and count have to be changed together. system()
        // draws from the operating system's random source.
        QByteArray salt(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
        // Salt and hash are stored side by side, since change_password needs the same salt again
        // to check the old password.
        const qint64 id = m_db.insert(QStringLiteral("INSERT INTO users (username, display_name, contact, password_salt, password_hash, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                                      {username, display, contact, salt, hashPassword(password, salt), now()});
        return userRecord(id, true);
    }, S("ثبت‌نام انجام شد"));

    // Needs no signed-in user, so a client whose session is already gone still gets a plain
    // success. It ends the session of the token that was sent; other sessions of the same user
    // stay.
    add(QStringLiteral("logout"), Kind::Write, false, [this](ApiCall &c) -> QJsonValue {
        const QByteArray header = c.request->header("Authorization");
        // Cuts off the first 7 characters, the length of "Bearer ", so "Bearer abc" leaves "abc".
        // A header of 7 characters or fewer has no room for a token and counts as absent.
        QByteArray token = header.size() > 7 ? header.mid(7).trimmed() : QByteArray();
        // The token may also come as a query parameter; the header wins when both are present.
        if (token.isEmpty())
            token = c.request->queryValue(QStringLiteral("token")).toUtf8();
        // The sessions table is keyed by the hex SHA-256 of the token and not by the token, so the
        // same hash has to be formed here to find the row. An unknown token matches nothing and is
        // not an error.
        if (!token.isEmpty())
            m_db.exec(QStringLiteral("DELETE FROM sessions WHERE token_hash = ?"),
                      {QString::fromLatin1(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex())});
        return QJsonValue::Null;
    }, S("خروج انجام شد"));

    add(QStringLiteral("check_username"), Kind::Read, false, [this](ApiCall &c) -> QJsonValue {
        const QString username = c.text(QStringLiteral("username")).trimmed();
        static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z0-9_.]{3,30}$"));
        // Reports a malformed name as valid = false instead of refusing the call, so "ab" gives
        // valid false and available false. The pattern and the NOCASE lookup match those in
        // register, so both actions judge a name alike.
        const bool valid = nameRe.match(username).hasMatch();
        const bool taken = m_db.count(QStringLiteral("SELECT COUNT(*) FROM users WHERE username = ? COLLATE NOCASE"), {username}) > 0;
        return QJsonObject{{QStringLiteral("available"), valid && !taken}, {QStringLiteral("valid"), valid}, {QStringLiteral("username"), username}};
    });

    add(QStringLiteral("get_profile"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        QJsonObject u = userRecord(user);
        if (u.isEmpty())
            fail(404, S("پروفایل یافت نشد"));
        // The same count goes out under a second key. This has to happen before the patch below,
        // which may replace or drop that key too.
        u.insert(QStringLiteral("playlists"), u.value(QStringLiteral("playlists_count")));
        // Some users' answers come in the product server's other shapes (sample data).
        const QString patchText = m_db.value(QStringLiteral("SELECT profile_patch FROM users WHERE id = ?"), {user}).toString();
        const QJsonObject patch = QJsonDocument::fromJson(patchText.toUtf8()).object();
        // A null in the patch removes the key and anything else overwrites it: {"bio": null,
        // "playlists": "3"} drops "bio" and sends the count as text. A user without a patch yields
        // an empty object, and the loop does nothing.
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            if (it.value().isNull())
                u.remove(it.key());
            else
                u.insert(it.key(), it.value());
        }
        return u;
    });

    add(QStringLiteral("update_profile"), Kind::Multipart, true, [this](ApiCall &c) -> QJsonValue {
        // Display name and bio have to be sent but may be empty, and both are overwritten, so a
        // client must send the values it wants to keep. Username and avatar are optional and stay
        // as they are when left out.
        const QString display = c.text(QStringLiteral("display_name"), true).trimmed();
        const QString bio = c.text(QStringLiteral("bio"), true);
        if (bio.size() > 500)
            fail(400, S("متن درباره من بیش از حد طولانی است"));
        if (c.has(QStringLiteral("username"))) {
            const QString username = c.raw(QStringLiteral("username")).trimmed();
            static const QRegularExpression nameRe(QStringLiteral("^[A-Za-z0-9_.]{3,30}$"));
            if (!nameRe.match(username).hasMatch())
                fail(400, S("نام کاربری باید ۳ تا ۳۰ حرف انگلیسی، رقم، نقطه یا زیرخط باشد"));
            // Leaving out the caller's own row lets users send their present name again or change
            // just its letter case.
            if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM users WHERE username = ? COLLATE NOCASE AND id <> ?"), {username, c.userId}) > 0)
                fail(409, S("این نام کاربری قبلاً گرفته شده است"));
            m_db.exec(QStringLiteral("UPDATE users SET username = ? WHERE id = ?"), {username, c.userId});
        }
        m_db.exec(QStringLiteral("UPDATE users SET display_name = ?, bio = ? WHERE id = ?"), {display, bio, c.userId});
        // file() gives a null pointer when no such part was sent, and then the stored picture is
        // kept.
        if (const MultipartPart *avatar = c.file(QStringLiteral("avatar"))) {
            if (avatar->data.isEmpty())
                fail(400, S("فایل تصویر خالی است"));
            m_db.exec(QStringLiteral("UPDATE users SET avatar = ? WHERE id = ?"), {saveUpload(*avatar, QStringLiteral("avatar")), c.userId});
        }
        return userRecord(c.userId);
    }, S("پروفایل به‌روز شد"));

    add(QStringLiteral("change_password"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const QString current = c.text(QStringLiteral("current_password"), true);
        const QString next = c.text(QStringLiteral("new_password"), true);
        // A row travels as a JSON object, which has no type for raw bytes. hex() turns the two
        // blobs into text for the trip and fromHex below restores them.
        const QJsonObject u = m_db.row(QStringLiteral("SELECT hex(password_salt) AS salt, hex(password_hash) AS hash FROM users WHERE id = ?"), {c.userId});
        const QByteArray salt = QByteArray::fromHex(u.value(QStringLiteral("salt")).toString().toLatin1());
        // The old password is hashed with the stored salt and the results are compared as bytes. A
        // wrong one answers 400 and not 401, as the caller is signed in.
        if (hashPassword(current, salt) != QByteArray::fromHex(u.value(QStringLiteral("hash")).toString().toLatin1()))
            fail(400, S("رمز عبور فعلی اشتباه است"));
        if (next.size() < 6)
            fail(400, S("رمز عبور باید حداقل ۶ نویسه باشد"));
        // A new password gets a new salt, so using the same password again still gives a different
        // hash.
        QByteArray newSalt(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(newSalt.data()), 4);
        m_db.exec(QStringLiteral("UPDATE users SET password_salt = ?, password_hash = ? WHERE id = ?"), {newSalt, hashPassword(next, newSalt), c.userId});
        return QJsonValue::Null;
    }, S("رمز عبور تغییر کرد"));

    add(QStringLiteral("delete_account"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 u = c.userId;
        // The order matters where one statement depends on another table: the playlist items are
        // found through `playlists` and have to go before it. The user's own row comes last, after
        // the rows that refer to it.
        const QStringList statements = {
            QStringLiteral("DELETE FROM sessions WHERE user_id = ?"),
            QStringLiteral("DELETE FROM favorites WHERE user_id = ?"),
            QStringLiteral("DELETE FROM actor_favorites WHERE user_id = ?"),
            QStringLiteral("DELETE FROM watch_status WHERE user_id = ?"),
            QStringLiteral("DELETE FROM comment_likes WHERE user_id = ?"),
            QStringLiteral("DELETE FROM comments WHERE user_id = ?"),
            QStringLiteral("DELETE FROM playlist_likes WHERE user_id = ?"),
            QStringLiteral("DELETE FROM playlist_items WHERE playlist_id IN (SELECT id FROM playlists WHERE user_id = ?)"),
            QStringLiteral("DELETE FROM playlists WHERE user_id = ?"),
            QStringLiteral("DELETE FROM reel_likes WHERE user_id = ?"),
            QStringLiteral("DELETE FROM reel_saves WHERE user_id = ?"),
            QStringLiteral("DELETE FROM reel_comments WHERE user_id = ?"),
            QStringLiteral("DELETE FROM reels WHERE user_id = ?"),
            QStringLiteral("DELETE FROM notifications WHERE user_id = ? OR actor_id = ?"),
            QStringLiteral("DELETE FROM follows WHERE follower_id = ? OR following_id = ?"),
            QStringLiteral("DELETE FROM users WHERE id = ?"),
        };
        // The number of placeholders decides how often the id is bound: the notifications and
        // follows statements have two and get {u, u}, the others get {u}. A statement added to the
        // list must therefore use one or two question marks, each standing for the user's id.
        for (const QString &sql : statements)
            m_db.exec(sql, sql.count(QLatin1Char('?')) == 2 ? QVariantList{u, u} : QVariantList{u});
        return QJsonValue::Null;
    }, S("حساب کاربری حذف شد"));

    add(QStringLiteral("set_user_privacy"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        // Without this test a call that lacks the parameter would use the fallback false and open
        // a private account to everyone.
        if (!c.has(QStringLiteral("is_private")))
            fail(400, S("پارامتر is_private الزامی است"));
        const bool isPrivate = c.flag(QStringLiteral("is_private"), false);
        m_db.exec(QStringLiteral("UPDATE users SET is_private = ? WHERE id = ?"), {isPrivate ? 1 : 0, c.userId});
        if (!isPrivate) // a public account has no requests left to answer
            m_db.exec(QStringLiteral("UPDATE follows SET status = 'accepted' WHERE following_id = ? AND status = 'pending'"), {c.userId});
        return QJsonObject{{QStringLiteral("is_private"), isPrivate ? 1 : 0}};
    }, S("تنظیمات حریم خصوصی ذخیره شد"));

    // --- Other users and following -------------------------------------------------------------
    auto publicProfileOf = [this, userRow](ApiCall &c, qint64 target) -> QJsonValue {
        // Builds the full public profile for both lookups, by id and by username. The record is
        // filled step by step and goes through shaped at the very end, so that the reshaping sees
        // all keys.
        const QJsonObject u = userRow(target);
        if (u.isEmpty())
            fail(404, S("پروفایل عمومی یافت نشد"));
        QJsonObject pub = publicUser(u);
        QJsonObject out = pub;
        // The counts come both at the top and in the nested user map, which is where a client
        // reads them.
        const QJsonObject counts = profileCounts(target);
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            out.insert(it.key(), it.value());
            pub.insert(it.key(), it.value());
        }
        // followStatus is directional: here from the viewer to the target, and further down with
        // swapped arguments for "follows_you".
        const QString status = followStatus(c.userId, target);
        const bool visible = canSee(c.userId, target);
        out.insert(QStringLiteral("follow_status"), status);
        out.insert(QStringLiteral("can_see_content"), visible);
        out.insert(QStringLiteral("follows_you"), followStatus(target, c.userId) == QLatin1String("following"));
        // insert stores a copy, so `pub` has to be complete by now. Counts added to it after this
        // line would be missing from the nested map.
        out.insert(QStringLiteral("user"), pub);
        if (visible) {
            QJsonArray playlists;
            const QJsonArray rows = m_db.rows(QStringLiteral("SELECT p.*, u.username, u.display_name, u.avatar, u.is_verified FROM playlists p JOIN users u ON u.id = p.user_id"
                                                             " WHERE p.user_id = ? ORDER BY p.created_at DESC"), {target});
            for (const QJsonValue &v : rows)
                playlists.append(playlistRecord(v.toObject(), c.userId, false));
            out.insert(QStringLiteral("playlists"), playlists);
            // Published reels are shown to whoever may see the profile; the second condition adds
            // the unpublished ones when the target is the viewer. For viewer 7 on profile 5,
            // "r.user_id = 7" fits none of the rows of user 5, so only published reels remain.
            out.insert(QStringLiteral("reels"), reelsWhere(QStringLiteral("r.user_id = ? AND (r.is_published = 1 OR r.user_id = ?)"), {target, c.userId}, c.userId));
        } else {
            // A hidden profile still has both keys, as empty lists, so a client need not handle
            // their absence.
            out.insert(QStringLiteral("playlists"), QJsonArray());
            out.insert(QStringLiteral("reels"), QJsonArray());
        }
        return shaped(QStringLiteral("public_profile"), target, out);
    };

    add(QStringLiteral("public_profile"), Kind::Read, true, [publicProfileOf](ApiCall &c) -> QJsonValue {
        return publicProfileOf(c, c.integer(QStringLiteral("user_id")));
    });

    add(QStringLiteral("public_profile_by_username"), Kind::Read, true, [this, publicProfileOf](ApiCall &c) -> QJsonValue {
        const QString username = c.text(QStringLiteral("username")).trimmed();
        // count is used here to read a single integer, the id itself. No row reads as 0, which
        // works as "not found" because real ids are above 0.
        const qint64 id = m_db.count(QStringLiteral("SELECT id FROM users WHERE username = ? COLLATE NOCASE"), {username});
        if (id == 0)
            fail(404, S("پروفایل عمومی یافت نشد"));
        return publicProfileOf(c, id);
    });

    // Follows or unfollows, depending on the present state. The table stores "pending" and
    // "accepted", while the answers speak of "requested" and "following"; a change to one set of
    // words does not carry over to the other.
    add(QStringLiteral("toggle_follow"), Kind::Write, true, [this, requireUser, userRow](ApiCall &c) -> QJsonValue {
        const qint64 follower = c.selfUser(QStringLiteral("follower_id"));
        // selfUser accepts a missing id as the caller, so the parameter is made compulsory by this
        // test.
        if (!c.has(QStringLiteral("follower_id")))
            fail(400, S("پارامتر follower_id الزامی است"));
        const qint64 target = c.integer(QStringLiteral("following_id"));
        requireUser(target, S("کاربر یافت نشد"));
        if (target == follower)
            fail(400, S("نمی‌توانید خودتان را دنبال کنید"));
        const QString status = followStatus(follower, target);
        // Anything but "none" is undone, so a second call withdraws a request that is still
        // waiting just as it ends an accepted follow. In both cases the row is deleted.
        if (status != QLatin1String("none")) {
            m_db.exec(QStringLiteral("DELETE FROM follows WHERE follower_id = ? AND following_id = ?"), {follower, target});
            return QJsonObject{{QStringLiteral("following"), false}, {QStringLiteral("status"), QStringLiteral("none")}};
        }
        // The target's setting at this moment decides: a private account gets a request to answer,
        // a public one gains a follower at once. The notification type and the answer below follow
        // the same choice.
        const bool isPrivate = userRow(target).value(QStringLiteral("is_private")).toInt() != 0;
        m_db.exec(QStringLiteral("INSERT INTO follows (follower_id, following_id, status, created_at) VALUES (?, ?, ?, ?)"),
                  {follower, target, isPrivate ? QStringLiteral("pending") : QStringLiteral("accepted"), now()});
        // The link in the notification leads to the profile of the follower, so the follower's
        // username is needed and not the target's.
        const QString name = userRow(follower).value(QStringLiteral("username")).toString();
        if (isPrivate) {
            notify(target, QStringLiteral("follow_request"), follower, S("درخواست دنبال کردن"), S("می‌خواهد شما را دنبال کند"),
                   QStringLiteral("nivra://open/user/%1").arg(name), QJsonObject{{QStringLiteral("follower_id"), follower}});
            return QJsonObject{{QStringLiteral("following"), false}, {QStringLiteral("status"), QStringLiteral("requested")}};
        }
        notify(target, QStringLiteral("new_follower"), follower, S("دنبال‌کننده جدید"), S("شما را دنبال کرد"),
               QStringLiteral("nivra://open/user/%1").arg(name), QJsonObject{{QStringLiteral("follower_id"), follower}});
        return QJsonObject{{QStringLiteral("following"), true}, {QStringLiteral("status"), QStringLiteral("following")}};
    });

    // The user lists (followers, following, search) are as loose as a PHP server reading MySQL
    // makes them: users with an even id carry it as text, and a user without a picture comes
    // without "avatar" and "avatar_initial" (only "initial" is left for the letter).
    auto userList = [this](ApiCall &c, const QString &sql, const QVariantList &values) {
        QJsonArray out;
        // The SQL comes from the calling action and has to select whole user rows, as publicUser
        // reads them.
        const QJsonArray rows = m_db.rows(sql, values);
        for (const QJsonValue &v : rows) {
            QJsonObject u = publicUser(v.toObject());
            const qint64 id = u.value(QStringLiteral("id")).toInteger();
            // User 8 goes out with the text "8", user 7 with the number 7.
            if (id % 2 == 0)
                u.insert(QStringLiteral("id"), QString::number(id));
            if (u.value(QStringLiteral("avatar")).toString().isEmpty()) {
                u.remove(QStringLiteral("avatar"));
                u.remove(QStringLiteral("avatar_initial"));
            }
            // The id is read from the database row and not from `u`: there it may be text by now,
            // and toInteger gives 0 for a text.
            u.insert(QStringLiteral("follow_status"), followStatus(c.userId, v.toObject().value(QStringLiteral("id")).toInteger()));
            out.append(u);
        }
        return out;
    };

    add(QStringLiteral("get_followers"), Kind::Read, true, [this, userList, requireUser](ApiCall &c) -> QJsonValue {
        const qint64 target = c.integer(QStringLiteral("user_id"));
        requireUser(target, S("کاربر یافت نشد"));
        // Requests that still wait for an answer are left out. get_following uses the same query
        // with the two id columns swapped.
        return userList(c, QStringLiteral("SELECT u.* FROM follows f JOIN users u ON u.id = f.follower_id WHERE f.following_id = ? AND f.status = 'accepted'"
                                          " ORDER BY f.created_at DESC, u.id"), {target});
    });

    add(QStringLiteral("get_following"), Kind::Read, true, [this, userList, requireUser](ApiCall &c) -> QJsonValue {
        const qint64 target = c.integer(QStringLiteral("user_id"));
        requireUser(target, S("کاربر یافت نشد"));
        return userList(c, QStringLiteral("SELECT u.* FROM follows f JOIN users u ON u.id = f.following_id WHERE f.follower_id = ? AND f.status = 'accepted'"
                                          " ORDER BY f.created_at DESC, u.id"), {target});
    });

    add(QStringLiteral("search_users"), Kind::Read, true, [userList](ApiCall &c) -> QJsonValue {
        const std::optional<QString> pattern = containsPattern(c.text(QStringLiteral("q")).trimmed());
        if (!pattern)
            return QJsonArray();
        // Verified users come first, so the cap of 30 cuts off unverified matches before verified
        // ones.
        return userList(c, QStringLiteral("SELECT * FROM users WHERE lower(username) LIKE ? ESCAPE '\\' OR lower(display_name) LIKE ? ESCAPE '\\'"
                                          " ORDER BY is_verified DESC, id LIMIT 30"), {*pattern, *pattern});
    });

    add(QStringLiteral("accept_follow_request"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 follower = c.integer(QStringLiteral("follower_id"));
        // The condition on "pending" makes the update its own check: it matches nothing when there
        // is no request, when it was accepted before, or when it was sent to somebody else.
        m_db.exec(QStringLiteral("UPDATE follows SET status = 'accepted' WHERE follower_id = ? AND following_id = ? AND status = 'pending'"), {follower, c.userId});
        // changed() speaks of the statement just run, so it has to be read before another one is
        // executed.
        if (m_db.changed() == 0)
            fail(404, S("درخواستی از این کاربر یافت نشد"));
        notify(follower, QStringLiteral("follow_accepted"), c.userId, S("درخواست پذیرفته شد"), S("درخواست دنبال کردن شما را پذیرفت"),
               QString(), QJsonObject{});
        return QJsonObject{{QStringLiteral("status"), QStringLiteral("accepted")}};
    }, S("درخواست پذیرفته شد"));

    add(QStringLiteral("reject_follow_request"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 follower = c.integer(QStringLiteral("follower_id"));
        // Refusing removes the row instead of marking it, so the other user is back to not
        // following and can send a new request later.
        m_db.exec(QStringLiteral("DELETE FROM follows WHERE follower_id = ? AND following_id = ? AND status = 'pending'"), {follower, c.userId});
        if (m_db.changed() == 0)
            fail(404, S("درخواستی از این کاربر یافت نشد"));
        return QJsonObject{{QStringLiteral("status"), QStringLiteral("rejected")}};
    }, S("درخواست رد شد"));

    add(QStringLiteral("get_user_reels"), Kind::Read, true, [this, requireUser](ApiCall &c) -> QJsonValue {
        const qint64 target = c.integer(QStringLiteral("user_id"));
        requireUser(target, S("کاربر یافت نشد"));
        // A profile the caller may not see answers an empty list, the same as a user without
        // reels, while an unknown user gets a 404 above.
        if (!canSee(c.userId, target))
            return QJsonArray();
        return reelsWhere(QStringLiteral("r.user_id = ? AND (r.is_published = 1 OR r.user_id = ?)"), {target, c.userId}, c.userId);
    });

    add(QStringLiteral("get_user_playlists"), Kind::Read, true, [this, requireUser](ApiCall &c) -> QJsonValue {
        const qint64 target = c.integer(QStringLiteral("user_id"));
        requireUser(target, S("کاربر یافت نشد"));
        if (!canSee(c.userId, target))
            return QJsonArray();
        QJsonArray out;
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT p.*, u.username, u.display_name, u.avatar, u.is_verified FROM playlists p JOIN users u ON u.id = p.user_id"
                                                         " WHERE p.user_id = ? ORDER BY p.created_at DESC, p.id DESC"), {target});
        // The varied count keys are applied in this list; get_playlists and get_playlist send the
        // records as playlistRecord builds them.
        for (const QJsonValue &v : rows)
            out.append(withLenientCounts(playlistRecord(v.toObject(), c.userId, false)));
        return out;
    });

    // --- Notifications and title requests -------------------------------------------------------
    add(QStringLiteral("get_unread_notification_count"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        return QJsonObject{{QStringLiteral("count"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0"), {user})}};
    });

    add(QStringLiteral("mark_notification_read"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        // The user is part of the condition, so another user's notification looks the same as a
        // missing one and answers 404. SQLite counts matched rows even when the value stays the
        // same, so marking a notification twice succeeds both times.
        m_db.exec(QStringLiteral("UPDATE notifications SET is_read = 1 WHERE id = ? AND user_id = ?"), {id, c.userId});
        if (m_db.changed() == 0)
            fail(404, S("اعلان یافت نشد"));
        return QJsonValue::Null;
    });

    add(QStringLiteral("mark_all_notifications_read"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        m_db.exec(QStringLiteral("UPDATE notifications SET is_read = 1 WHERE user_id = ?"), {c.userId});
        // The number covers all notifications of the user, those that were already read included,
        // since the update does not filter on is_read.
        return QJsonObject{{QStringLiteral("updated"), m_db.changed()}};
    });

    add(QStringLiteral("delete_notification"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        m_db.exec(QStringLiteral("DELETE FROM notifications WHERE id = ? AND user_id = ?"), {id, c.userId});
        if (m_db.changed() == 0)
            fail(404, S("اعلان یافت نشد"));
        return QJsonValue::Null;
    });

    add(QStringLiteral("create_request"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const QString title = c.text(QStringLiteral("title")).trimmed();
        // Type, year and description have to be sent but may be empty. The year is kept as text,
        // so no number is demanded.
        const QString type = c.text(QStringLiteral("type"), true);
        const QString year = c.text(QStringLiteral("year"), true);
        const QString description = c.text(QStringLiteral("description"), true);
        const qint64 id = m_db.insert(QStringLiteral("INSERT INTO title_requests (user_id, title, type, year, description, created_at) VALUES (?, ?, ?, ?, ?, ?)"),
                                      {user, title, type, year, description, now()});
        return QJsonObject{{QStringLiteral("id"), id}};
    }, S("درخواست شما ثبت شد"));

    // --- Playlists ------------------------------------------------------------------------------
    auto playlistRow = [this](qint64 id) {
        // The inner join brings the owner's name and picture along in the row that playlistRecord
        // takes. It also means that a playlist whose owner is gone counts as missing.
        return m_db.row(QStringLiteral("SELECT p.*, u.username, u.display_name, u.avatar, u.is_verified FROM playlists p JOIN users u ON u.id = p.user_id WHERE p.id = ?"), {id});
    };
    // The gate for all changes to a playlist: 404 when it does not exist, 403 when it belongs to
    // another user. The callers below use it for the refusal and ignore the row it returns, so it
    // has to run before their first write.
    auto ownPlaylist = [playlistRow](ApiCall &c, qint64 id) {
        const QJsonObject p = playlistRow(id);
        if (p.isEmpty())
            fail(404, S("پلی‌لیست یافت نشد"));
        if (p.value(QStringLiteral("user_id")).toInteger() != c.userId)
            fail(403, S("این پلی‌لیست متعلق به شما نیست"));
        return p;
    };

    add(QStringLiteral("get_playlists"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        QJsonArray out;
        // Lists the playlists of public accounts and the caller's own. Those of a private account
        // are left out even for an accepted follower.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT p.*, u.username, u.display_name, u.avatar, u.is_verified FROM playlists p JOIN users u ON u.id = p.user_id"
                                                         " WHERE u.is_private = 0 OR p.user_id = ? ORDER BY p.created_at DESC, p.id DESC LIMIT 200"), {c.userId});
        for (const QJsonValue &v : rows)
            out.append(playlistRecord(v.toObject(), c.userId, false));
        return out;
    });

    add(QStringLiteral("get_playlist"), Kind::Read, true, [this, playlistRow](ApiCall &c) -> QJsonValue {
        const QJsonObject p = playlistRow(c.integer(QStringLiteral("id")));
        // A playlist the caller may not see gives the same 404 as a missing one, so the answer
        // does not reveal that it exists. The empty test comes first because there is no owner to
        // ask about without a row.
        if (p.isEmpty() || !canSee(c.userId, p.value(QStringLiteral("user_id")).toInteger()))
            fail(404, S("پلی‌لیست یافت نشد"));
        return playlistRecord(p, c.userId, true);
    });

    add(QStringLiteral("get_favorite_playlists"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        QJsonArray out;
        // Sorted by the playlist's id and not by the time of the like, as toggle_playlist_like
        // stores no time.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT p.*, u.username, u.display_name, u.avatar, u.is_verified FROM playlist_likes l"
                                                         " JOIN playlists p ON p.id = l.playlist_id JOIN users u ON u.id = p.user_id WHERE l.user_id = ? ORDER BY p.id DESC"), {user});
        for (const QJsonValue &v : rows)
            out.append(playlistRecord(v.toObject(), c.userId, false));
        return out;
    });

    add(QStringLiteral("create_playlist"), Kind::Multipart, true, [this, playlistRow](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const QString name = c.text(QStringLiteral("name")).trimmed();
        const QString bio = c.text(QStringLiteral("bio"), true);
        if (name.size() > 100)
            fail(400, S("نام پلی‌لیست بیش از حد طولانی است"));
        QString cover;
        // The cover is optional; without one the column gets an empty text.
        if (const MultipartPart *f = c.file(QStringLiteral("cover")))
            cover = saveUpload(*f, QStringLiteral("cover"));
        const qint64 id = m_db.insert(QStringLiteral("INSERT INTO playlists (user_id, name, bio, cover, created_at) VALUES (?, ?, ?, ?, ?)"), {user, name, bio, cover, now()});
        // Reads the new row back instead of building the answer from the parameters, so the record
        // has the joined owner columns and whatever defaults the table sets.
        return playlistRecord(playlistRow(id), c.userId, true);
    }, S("پلی‌لیست ساخته شد"));

    add(QStringLiteral("update_playlist"), Kind::Multipart, true, [this, ownPlaylist, playlistRow](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        const QString name = c.text(QStringLiteral("name")).trimmed();
        const QString bio = c.text(QStringLiteral("bio"), true);
        // Stands after the parameters are read and before the first update, so a playlist of
        // another user is left unchanged.
        ownPlaylist(c, id);
        m_db.exec(QStringLiteral("UPDATE playlists SET name = ?, bio = ? WHERE id = ?"), {name, bio, id});
        // A call without a cover keeps the old one; name and bio are always replaced.
        if (const MultipartPart *f = c.file(QStringLiteral("cover")))
            m_db.exec(QStringLiteral("UPDATE playlists SET cover = ? WHERE id = ?"), {saveUpload(*f, QStringLiteral("cover")), id});
        return playlistRecord(playlistRow(id), c.userId, false);
    }, S("پلی‌لیست به‌روز شد"));

    add(QStringLiteral("delete_playlist"), Kind::Write, true, [this, ownPlaylist](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        ownPlaylist(c, id);
        // The items and likes go before the playlist they point at, so there are no rows left over
        // that refer to a deleted id.
        m_db.exec(QStringLiteral("DELETE FROM playlist_items WHERE playlist_id = ?"), {id});
        m_db.exec(QStringLiteral("DELETE FROM playlist_likes WHERE playlist_id = ?"), {id});
        m_db.exec(QStringLiteral("DELETE FROM playlists WHERE id = ?"), {id});
        return QJsonValue::Null;
    }, S("پلی‌لیست حذف شد"));

    add(QStringLiteral("add_to_playlist"), Kind::Write, true, [this, ownPlaylist, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("playlist_id"));
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        (void)c.selfUser(QStringLiteral("user_id"));
        ownPlaylist(c, id);
        requireTitle(titleId);
        // The new title goes to the end: after positions 1, 2 and 5 it gets 6, and in an empty
        // playlist COALESCE turns the missing maximum into 0 and the result into 1. Gaps left by
        // removed titles are not filled.
        const qint64 position = m_db.count(QStringLiteral("SELECT COALESCE(MAX(position), 0) + 1 FROM playlist_items WHERE playlist_id = ?"), {id});
        m_db.exec(QStringLiteral("INSERT OR IGNORE INTO playlist_items (playlist_id, title_id, position) VALUES (?, ?, ?)"), {id, titleId, position});
        // A title that is already in the playlist is ignored by the insert, so no row changes. The
        // answer is then added = false with a success status, and the title keeps its old place.
        return QJsonObject{{QStringLiteral("added"), m_db.changed() > 0}};
    }, S("به پلی‌لیست اضافه شد"));

    add(QStringLiteral("remove_from_playlist"), Kind::Write, true, [this, ownPlaylist](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("playlist_id"));
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        (void)c.selfUser(QStringLiteral("user_id"));
        ownPlaylist(c, id);
        m_db.exec(QStringLiteral("DELETE FROM playlist_items WHERE playlist_id = ? AND title_id = ?"), {id, titleId});
        // Removing a title that is not in the playlist is no error; the client sees it from
        // removed = false.
        return QJsonObject{{QStringLiteral("removed"), m_db.changed() > 0}};
    }, S("از پلی‌لیست حذف شد"));

    // Works like the other like toggles, but sends the playlist's owner no notification and gives
    // the total as "likes_count" instead of "likes".
    add(QStringLiteral("toggle_playlist_like"), Kind::Write, true, [this, playlistRow](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 id = c.integer(QStringLiteral("playlist_id"));
        const QJsonObject p = playlistRow(id);
        if (p.isEmpty())
            fail(404, S("پلی‌لیست یافت نشد"));
        bool liked = false;
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM playlist_likes WHERE playlist_id = ? AND user_id = ?"), {id, user}) > 0) {
            m_db.exec(QStringLiteral("DELETE FROM playlist_likes WHERE playlist_id = ? AND user_id = ?"), {id, user});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO playlist_likes (playlist_id, user_id) VALUES (?, ?)"), {id, user});
            liked = true;
        }
        return QJsonObject{{QStringLiteral("liked"), liked},
                           {QStringLiteral("likes_count"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM playlist_likes WHERE playlist_id = ?"), {id})}};
    });

    // --- Reels -----------------------------------------------------------------------------------
    auto reelRow = [this](qint64 id) { return m_db.row(QStringLiteral("SELECT * FROM reels WHERE id = ?"), {id}); };

    add(QStringLiteral("get_reels"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        // A published reel is shown if one of three things holds: its owner is public, the caller
        // is the owner, or the caller is an accepted follower. The caller's id is bound for the
        // last two, in the order of the placeholders, and passed once more as the viewer.
        return reelsWhere(QStringLiteral("r.is_published = 1 AND (u.is_private = 0 OR r.user_id = ? OR EXISTS (SELECT 1 FROM follows f"
                                         " WHERE f.follower_id = ? AND f.following_id = r.user_id AND f.status = 'accepted'))"), {c.userId, c.userId}, c.userId);
    });

    add(QStringLiteral("get_following_reels"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        // Just accepted follows count here, so reels of an account that has not yet answered a
        // request do not appear, and neither do the caller's own.
        return reelsWhere(QStringLiteral("r.is_published = 1 AND r.user_id IN (SELECT following_id FROM follows WHERE follower_id = ? AND status = 'accepted')"),
                          {c.userId}, c.userId);
    });

    add(QStringLiteral("get_saved_reels"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        return reelsWhere(QStringLiteral("r.id IN (SELECT reel_id FROM reel_saves WHERE user_id = ?)"), {c.userId}, c.userId);
    });

    add(QStringLiteral("get_reel_by_id"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        // Goes through the list builder although one row is wanted, so the reel has the same shape
        // as in the lists. An empty list means that the id is unknown.
        const QJsonArray list = reelsWhere(QStringLiteral("r.id = ?"), {id}, c.userId);
        if (list.isEmpty())
            fail(404, S("ريل یافت نشد"));
        const QJsonObject r = list.first().toObject();
        const qint64 owner = r.value(QStringLiteral("user_id")).toInteger();
        // A draft is visible to its owner only. Hidden reels and drafts answer with the same 404
        // as a missing one, so a caller cannot tell them apart.
        if (!canSee(c.userId, owner) || (r.value(QStringLiteral("is_published")).toInt() == 0 && owner != c.userId))
            fail(404, S("ريل یافت نشد"));
        return r;
    });

    add(QStringLiteral("create_reel"), Kind::Upload, true, [this, requireTitle](ApiCall &c) -> QJsonValue {
        // Does not use selfUser, because 0 has to be accepted here and stand for the caller.
        qint64 user = c.integer(QStringLiteral("user_id"));
        if (user == 0)
            user = c.userId; // the client sends 0 when it does not know the id
        if (user != c.userId)
            fail(403, S("اجازه این کار را ندارید"));
        const QString caption = c.text(QStringLiteral("caption"), true);
        const QString duration = c.text(QStringLiteral("duration"), true);
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        if (!c.has(QStringLiteral("is_published")))
            fail(400, S("پارامتر is_published الزامی است"));
        const bool published = c.flag(QStringLiteral("is_published"), true);
        // movie_id must be sent, but 0 means that the reel is about no title. Such a reel skips
        // the lookup and gets NULL in title_id below.
        if (titleId > 0)
            requireTitle(titleId);
        const MultipartPart *video = c.file(QStringLiteral("video"));
        if (!video || video->data.isEmpty())
            fail(400, S("فایل ویدیو الزامی است"));
        // The parameter, title and video checks are all done by now, so a call they refuse leaves
        // no uploaded file behind. Keep new checks above this line.
        const QString videoUrl = saveUpload(*video, QStringLiteral("reel"));
        QString thumb;
        if (const MultipartPart *t = c.file(QStringLiteral("thumbnail")))
            thumb = saveUpload(*t, QStringLiteral("thumb"));
        // An empty QVariant is bound as SQL NULL; storing the 0 instead would point at a title
        // that does not exist.
        const qint64 id = m_db.insert(QStringLiteral("INSERT INTO reels (user_id, title_id, caption, video_url, thumbnail, duration, is_published, created_at)"
                                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                      {user, titleId > 0 ? QVariant(titleId) : QVariant(), caption, videoUrl, thumb, duration, published ? 1 : 0, now()});
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("video_url"), videoUrl}, {QStringLiteral("thumbnail"), thumb}};
    }, S("ریل منتشر شد"));

    add(QStringLiteral("update_reel"), Kind::Upload, true, [this, reelRow, requireTitle](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        const qint64 user = c.integer(QStringLiteral("user_id"));
        // Stricter than create_reel: a user_id of 0 is not taken as the caller here and is
        // refused.
        if (user != c.userId)
            fail(403, S("اجازه این کار را ندارید"));
        const QString caption = c.text(QStringLiteral("caption"), true);
        const qint64 titleId = c.integer(QStringLiteral("movie_id"));
        const QJsonObject r = reelRow(id);
        if (r.isEmpty())
            fail(404, S("ريل یافت نشد"));
        if (r.value(QStringLiteral("user_id")).toInteger() != c.userId)
            fail(403, S("این ریل متعلق به شما نیست"));
        if (titleId > 0)
            requireTitle(titleId);
        // Caption and title are both replaced, so sending movie_id 0 takes the reel off its title.
        // The thumbnail changes only if a new one was sent, and the video cannot be changed by
        // this action.
        m_db.exec(QStringLiteral("UPDATE reels SET caption = ?, title_id = ? WHERE id = ?"), {caption, titleId > 0 ? QVariant(titleId) : QVariant(), id});
        if (const MultipartPart *t = c.file(QStringLiteral("thumbnail")))
            m_db.exec(QStringLiteral("UPDATE reels SET thumbnail = ? WHERE id = ?"), {saveUpload(*t, QStringLiteral("thumb")), id});
        return QJsonObject{{QStringLiteral("id"), id}};
    }, S("ریل به‌روز شد"));

    add(QStringLiteral("delete_reel"), Kind::Write, true, [this, reelRow](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("id"));
        const QJsonObject r = reelRow(id);
        if (r.isEmpty())
            fail(404, S("ريل یافت نشد"));
        if (r.value(QStringLiteral("user_id")).toInteger() != c.userId)
            fail(403, S("این ریل متعلق به شما نیست"));
        // The likes of the comments are found through reel_comments, so they have to go before the
        // comments do. The reel's own row is last.
        m_db.exec(QStringLiteral("DELETE FROM reel_comment_likes WHERE comment_id IN (SELECT id FROM reel_comments WHERE reel_id = ?)"), {id});
        m_db.exec(QStringLiteral("DELETE FROM reel_comments WHERE reel_id = ?"), {id});
        m_db.exec(QStringLiteral("DELETE FROM reel_likes WHERE reel_id = ?"), {id});
        m_db.exec(QStringLiteral("DELETE FROM reel_saves WHERE reel_id = ?"), {id});
        m_db.exec(QStringLiteral("DELETE FROM reels WHERE id = ?"), {id});
        return QJsonValue::Null;
    }, S("ریل حذف شد"));

    add(QStringLiteral("record_view"), Kind::Write, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("reel_id"));
        // The update doubles as the existence test, which saves a lookup. Each call counts, also
        // repeated ones by the same user.
        m_db.exec(QStringLiteral("UPDATE reels SET views = views + 1 WHERE id = ?"), {id});
        if (m_db.changed() == 0)
            fail(404, S("ريل یافت نشد"));
        return QJsonObject{{QStringLiteral("views"), m_db.count(QStringLiteral("SELECT views FROM reels WHERE id = ?"), {id})}};
    });

    // Likes or unlikes a reel for the caller. The reel's row is loaded for the 404 and also gives
    // the owner and thumbnail that the notification needs.
    add(QStringLiteral("toggle_reel_like"), Kind::Write, true, [this, reelRow](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 id = c.integer(QStringLiteral("reel_id"));
        const QJsonObject r = reelRow(id);
        if (r.isEmpty())
            fail(404, S("ريل یافت نشد"));
        bool liked = false;
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_likes WHERE reel_id = ? AND user_id = ?"), {id, user}) > 0) {
            m_db.exec(QStringLiteral("DELETE FROM reel_likes WHERE reel_id = ? AND user_id = ?"), {id, user});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO reel_likes (reel_id, user_id) VALUES (?, ?)"), {id, user});
            liked = true;
            notify(r.value(QStringLiteral("user_id")).toInteger(), QStringLiteral("reel_like"), user, S("پسندیدن ریل"), S("ریل شما را پسندید"),
                   QStringLiteral("nivra://open/reel/%1").arg(id), QJsonObject{{QStringLiteral("reel_id"), id}}, r.value(QStringLiteral("thumbnail")).toString());
        }
        return QJsonObject{{QStringLiteral("liked"), liked},
                           {QStringLiteral("likes"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_likes WHERE reel_id = ?"), {id})}};
    });

    add(QStringLiteral("toggle_reel_save"), Kind::Write, true, [this, reelRow](ApiCall &c) -> QJsonValue {
        const qint64 user = c.selfUser(QStringLiteral("user_id"));
        const qint64 id = c.integer(QStringLiteral("reel_id"));
        if (reelRow(id).isEmpty())
            fail(404, S("ريل یافت نشد"));
        bool saved = false;
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_saves WHERE reel_id = ? AND user_id = ?"), {id, user}) > 0) {
            m_db.exec(QStringLiteral("DELETE FROM reel_saves WHERE reel_id = ? AND user_id = ?"), {id, user});
        } else {
            // Unlike a like, a save is stored with its time, and the owner is not notified.
            m_db.exec(QStringLiteral("INSERT INTO reel_saves (reel_id, user_id, created_at) VALUES (?, ?, ?)"), {id, user, now()});
            saved = true;
        }
        return QJsonObject{{QStringLiteral("saved"), saved}};
    });

    auto reelCommentRow = [this](qint64 id) {
        // Gives a comment together with its author's columns, the same columns that the two
        // comment lists select, so reelCommentRecord gets rows of one shape.
        return m_db.row(QStringLiteral("SELECT c.*, u.username, u.display_name, u.avatar, u.is_verified FROM reel_comments c JOIN users u ON u.id = c.user_id WHERE c.id = ?"), {id});
    };

    add(QStringLiteral("get_reel_comments"), Kind::Read, true, [this, reelRow](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("reel_id"));
        if (reelRow(id).isEmpty())
            fail(404, S("ريل یافت نشد"));
        // Replies are left out by the NULL test and fetched separately by
        // get_reel_comment_replies. A pinned comment comes first whatever its age, then the
        // newest.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT c.*, u.username, u.display_name, u.avatar, u.is_verified FROM reel_comments c JOIN users u ON u.id = c.user_id"
                                                         " WHERE c.reel_id = ? AND c.parent_id IS NULL ORDER BY c.is_pinned DESC, c.created_at DESC, c.id DESC"), {id});
        QJsonArray out;
        for (const QJsonValue &v : rows)
            out.append(reelCommentRecord(v.toObject(), c.userId));
        return out;
    });

    add(QStringLiteral("get_reel_comment_replies"), Kind::Read, true, [this](ApiCall &c) -> QJsonValue {
        const qint64 parent = c.integer(QStringLiteral("parent_id"));
        // Replies run from oldest to newest, the reverse of the top level, so they read as a
        // conversation. An unknown parent is not refused; it simply has no replies.
        const QJsonArray rows = m_db.rows(QStringLiteral("SELECT c.*, u.username, u.display_name, u.avatar, u.is_verified FROM reel_comments c JOIN users u ON u.id = c.user_id"
                                                         " WHERE c.parent_id = ? ORDER BY c.created_at, c.id"), {parent});
        QJsonArray out;
        for (const QJsonValue &v : rows)
            out.append(reelCommentRecord(v.toObject(), c.userId));
        return out;
    });

    add(QStringLiteral("add_reel_comment"), Kind::Write, true, [this, reelRow, reelCommentRow](ApiCall &c) -> QJsonValue {
        const qint64 reel = c.integer(QStringLiteral("reel_id"));
        const QString text = c.text(QStringLiteral("text")).trimmed();
        const qint64 parent = c.optInteger(QStringLiteral("parent_id"), 0);
        const QJsonObject r = reelRow(reel);
        if (r.isEmpty())
            fail(404, S("ريل یافت نشد"));
        QJsonObject p;
        // A reply has to stay on its parent's reel: a comment of another reel is refused like a
        // missing one. For a top-level comment `p` stays empty and is not used later.
        if (parent > 0) {
            p = reelCommentRow(parent);
            if (p.isEmpty() || p.value(QStringLiteral("reel_id")).toInteger() != reel)
                fail(404, S("نظر یافت نشد"));
        }
        const qint64 id = m_db.insert(QStringLiteral("INSERT INTO reel_comments (reel_id, user_id, parent_id, text, created_at) VALUES (?, ?, ?, ?, ?)"),
                                      {reel, c.userId, parent > 0 ? QVariant(parent) : QVariant(), text, now()});
        QJsonObject data{{QStringLiteral("reel_id"), reel}, {QStringLiteral("comment_id"), id}};
        // One notification per comment: a reply goes to the author of the comment it answers, a
        // top-level comment to the owner of the reel. Both carry the reel's thumbnail as the
        // image.
        if (parent > 0) {
            data.insert(QStringLiteral("parent_comment_id"), parent);
            notify(p.value(QStringLiteral("user_id")).toInteger(), QStringLiteral("reel_comment_reply"), c.userId, S("پاسخ به نظر شما"), text,
                   QStringLiteral("nivra://open/reel/%1").arg(reel), data, r.value(QStringLiteral("thumbnail")).toString());
        } else {
            notify(r.value(QStringLiteral("user_id")).toInteger(), QStringLiteral("reel_comment"), c.userId, S("نظر تازه روی ریل شما"), text,
                   QStringLiteral("nivra://open/reel/%1").arg(reel), data, r.value(QStringLiteral("thumbnail")).toString());
        }
        // The comment is read back after the insert, so the client gets the finished record with
        // author columns and can show it without loading the list again.
        return QJsonObject{{QStringLiteral("comment_id"), id}, {QStringLiteral("comment"), reelCommentRecord(reelCommentRow(id), c.userId)}};
    });

    add(QStringLiteral("delete_reel_comment"), Kind::Write, true, [this, reelRow, reelCommentRow](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("comment_id"));
        const QJsonObject p = reelCommentRow(id);
        if (p.isEmpty())
            fail(404, S("نظر یافت نشد"));
        // Two people may delete a comment: its author and the owner of the reel it stands on, so
        // the owner has to be looked up through the comment's reel.
        const qint64 owner = reelRow(p.value(QStringLiteral("reel_id")).toInteger()).value(QStringLiteral("user_id")).toInteger();
        if (p.value(QStringLiteral("user_id")).toInteger() != c.userId && owner != c.userId)
            fail(403, S("اجازه حذف این نظر را ندارید"));
        // The same condition picks the comment and its direct replies in both statements. The
        // likes go first, because their subquery needs the comments to be still there.
        m_db.exec(QStringLiteral("DELETE FROM reel_comment_likes WHERE comment_id IN (SELECT id FROM reel_comments WHERE id = ? OR parent_id = ?)"), {id, id});
        m_db.exec(QStringLiteral("DELETE FROM reel_comments WHERE id = ? OR parent_id = ?"), {id, id});
        return QJsonValue::Null;
    });

    add(QStringLiteral("pin_reel_comment"), Kind::Write, true, [this, reelRow, reelCommentRow](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("comment_id"));
        const QJsonObject p = reelCommentRow(id);
        if (p.isEmpty())
            fail(404, S("نظر یافت نشد"));
        const qint64 reel = p.value(QStringLiteral("reel_id")).toInteger();
        if (reelRow(reel).value(QStringLiteral("user_id")).toInteger() != c.userId)
            fail(403, S("فقط صاحب ریل می‌تواند نظر را سنجاق کند"));
        // Flips the present state: pinned gives 0, not pinned gives 1.
        const int pinned = p.value(QStringLiteral("is_pinned")).toInt() ? 0 : 1;
        // A reel has at most one pinned comment, so all pins of the reel are cleared before the
        // new one is set. In the reverse order this update would clear the new pin again.
        // Unpinning needs no sweep, as just the one row changes.
        if (pinned)
            m_db.exec(QStringLiteral("UPDATE reel_comments SET is_pinned = 0 WHERE reel_id = ?"), {reel});
        m_db.exec(QStringLiteral("UPDATE reel_comments SET is_pinned = ? WHERE id = ?"), {pinned, id});
        return QJsonObject{{QStringLiteral("is_pinned"), pinned}};
    });

    add(QStringLiteral("like_reel_comment"), Kind::Write, true, [this, reelRow, reelCommentRow](ApiCall &c) -> QJsonValue {
        const qint64 id = c.integer(QStringLiteral("comment_id"));
        const QJsonObject p = reelCommentRow(id);
        if (p.isEmpty())
            fail(404, S("نظر یافت نشد"));
        bool liked = false;
        if (m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_comment_likes WHERE comment_id = ? AND user_id = ?"), {id, c.userId}) > 0) {
            m_db.exec(QStringLiteral("DELETE FROM reel_comment_likes WHERE comment_id = ? AND user_id = ?"), {id, c.userId});
        } else {
            m_db.exec(QStringLiteral("INSERT INTO reel_comment_likes (comment_id, user_id) VALUES (?, ?)"), {id, c.userId});
            liked = true;
            const qint64 reel = p.value(QStringLiteral("reel_id")).toInteger();
            QJsonObject data{{QStringLiteral("reel_id"), reel}, {QStringLiteral("comment_id"), id}};
            // parent_id is null for a top-level comment, and then the key is left out of the data
            // instead of being sent as null.
            if (!p.value(QStringLiteral("parent_id")).isNull())
                data.insert(QStringLiteral("parent_comment_id"), p.value(QStringLiteral("parent_id")));
            // Goes to the author of the comment, not to the owner of the reel; the reel is read
            // here just for its thumbnail.
            notify(p.value(QStringLiteral("user_id")).toInteger(), QStringLiteral("reel_comment_like"), c.userId, S("پسندیدن نظر"), S("نظر شما را پسندید"),
                   QStringLiteral("nivra://open/reel/%1").arg(reel), data, reelRow(reel).value(QStringLiteral("thumbnail")).toString());
        }
        return QJsonObject{{QStringLiteral("liked"), liked},
                           {QStringLiteral("likes"), m_db.count(QStringLiteral("SELECT COUNT(*) FROM reel_comment_likes WHERE comment_id = ?"), {id})}};
    });

    // The remaining groups of actions are registered from here as well, so one call of
    // registerActions sets up the whole table. The local helpers above are not visible to them.
    registerWatchPartyActions();
    registerActorActions();
    registerBrowseActions();
    registerSocialListActions();
}

} // namespace devserver
