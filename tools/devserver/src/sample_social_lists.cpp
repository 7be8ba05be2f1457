// Samples of the social lists for the demo user (id 1): notifications with and without an
// actor, picture, id or link of every kind the card and its links read; own comments whose
// numbers come as text or not at all; follow requests with an id as text and a picture
// address, and one without an id. How a row is sent differently from its stored record lies in
// `sample_shapes` (ApiHandler::shaped).
#include "sample_data.h"

#include "database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace devserver {

namespace {

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void addShape(Database &db, const char *kind, qint64 rowId, const char *shape)
{
    db.exec(QStringLiteral("INSERT OR REPLACE INTO sample_shapes (kind, row_id, shape) VALUES (?, ?, ?)"),
            {QString::fromLatin1(kind), rowId, QString::fromUtf8(shape)});
}

} // namespace

void SampleData::addSocialListSamples(Database &db)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    constexpr qint64 demo = 1;

    struct Note
    {
        const char *type;
        qint64 actor;
        const char *title;
        const char *message;
        const char *link;
        QJsonObject data;
        const char *image;
        bool read;
        const char *shape; // empty: as stored
    };
    const QList<Note> notes = {
        // A reply on a reel with a picture: unread, so it keeps the unread look without the dot;
        // its comment id comes as text.
        {"reel_comment_reply", 2, "پاسخ به نظر شما", "من هم همین را گفتم!", "nivra://open/reel/3",
         QJsonObject{{QStringLiteral("comment_id"), QStringLiteral("12")}, {QStringLiteral("parent_comment_id"), 5}},
         "{origin}/images/reel/3.jpg", false, ""},
        // A reply under a title's comment: title 1, reply 9 under comment 3.
        {"movie_comment_reply", 4, "پاسخ به نظر شما", "دقیقاً همین‌طور است.", "nivra://app/movie/1",
         QJsonObject{{QStringLiteral("comment_id"), 9}, {QStringLiteral("parent_comment_id"), 3}}, "", false, ""},
        // An actor without a picture (the initial shows).
        {"new_follower", 3, "دنبال‌کننده جدید", "شما را دنبال کرد", "nivra://user/ali", {}, "", true, ""},
        // An actor without an id: the circle opens nothing.
        {"reel_like", 6, "پسندیدن ریل", "ریل شما را پسندید", "nivra://reel/2", {}, "", true,
         R"({"actor":{"drop":["id"]}})"},
        // An actor with neither name, initial nor picture: "؟".
        {"reel_comment_like", 7, "", "نظر شما را پسندید", "nivra://reel/4", QJsonObject{{QStringLiteral("comment_id"), 4}}, "", true,
         R"({"actor":{"drop":["initial"],"set":{"name":"","avatar":""}}})"},
        // A type that differs from one of the table only in letter case: the bell.
        {"Reel_Like", 0, "پسند تازه", "", "", {}, "", true, ""},
        // No title, no message, an unknown type: "سیستم".
        {"weekly_digest", 0, "", "", "", {}, "", true, ""},
        // No id: no delete button, never marked read.
        {"continue", 0, "ادامه تماشا", "قسمت بعدی منتظر شماست", "nivra://movie/4", {}, "", false, R"({"drop":["id"]})"},
        // An id as text: a delete button, but nothing to send.
        {"new_episode", 0, "قسمت تازه", "قسمت ۳ منتشر شد", "nivra://movie/2", {}, "{origin}/images/poster/2.jpg", false,
         R"({"text":["id"]})"},
        // A malformed link.
        {"recommendation", 0, "پیشنهاد ویژه", "این را از دست ندهید", "nivra://movie/%zz/ 12", {}, "", true, ""},
        // The kind word as the host: the path 12 alone is no kind.
        {"movie_comment_like", 12, "پسندیدن نظر", "نظر شما را پسندید", "nivra://movie/12", {}, "", true, ""},
        // A picture named by a file path: the dark box, nothing loaded.
        {"new_episode", 0, "قسمت تازه", "فصل جدید در راه است", "", {}, "file:///C:/posters/7.jpg", true, ""},
    };
    qint64 age = 20;
    for (const Note &n : notes) {
        const qint64 id = db.insert(QStringLiteral("INSERT INTO notifications (user_id, type, title, message, actor_id, deep_link, data, image_url, is_read, created_at)"
                                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                    {demo, text(n.type), text(n.title), text(n.message), n.actor > 0 ? QVariant(n.actor) : QVariant(),
                                     text(n.link), compact(n.data), text(n.image), n.read ? 1 : 0, now - age});
        if (*n.shape)
            addShape(db, "notification", id, n.shape);
        age += 25;
    }

    // Own comments: a spoiler, a rating as text, likes as text, no rating, no title id.
    const QString insertComment = QStringLiteral("INSERT INTO comments (title_id, user_id, parent_id, text, rating, has_spoiler, is_pinned, created_at)"
                                                 " VALUES (?, ?, NULL, ?, ?, ?, 0, ?)");
    struct OwnComment
    {
        qint64 title;
        const char *text;
        double rating;
        bool spoiler;
        qint64 ago;
        const char *shape;
    };
    const OwnComment comments[] = {
        {4, "آخرش معلوم می‌شود برادرش زنده است!", 5.0, true, 50, ""},
        {5, "داستان گیرا و بازی‌های درخشان.", 4.5, false, 7200, R"({"text":["rating"]})"},
        {6, "موسیقی متنش هنوز در گوشم است.", 3.5, false, 3 * 86400, R"({"text":["likes_count"]})"},
        {8, "فقط به خاطر فیلم‌برداری دیدمش.", 0.0, false, 40 * 86400, R"({"drop":["rating"]})"},
        {2, "این نظر به عنوانی تعلق دارد که دیگر نیست.", 4.0, false, 5 * 3600, R"({"drop":["movie_id"]})"},
    };
    for (const OwnComment &c : comments) {
        if (db.count(QStringLiteral("SELECT COUNT(*) FROM titles WHERE id = ?"), {c.title}) == 0)
            continue;
        const qint64 id = db.insert(insertComment, {c.title, demo, text(c.text), c.rating, c.spoiler ? 1 : 0, now - c.ago});
        for (qint64 u = 2; u < 2 + c.title % 4 + 1; ++u)
            db.exec(QStringLiteral("INSERT OR IGNORE INTO comment_likes (comment_id, user_id) VALUES (?, ?)"), {id, u});
        if (*c.shape)
            addShape(db, "user_comment", id, c.shape);
    }

    // Follow requests of the demo user (users 9 and 10 ask already): 9 sends its id as text
    // and a picture address with its initial, 10 sends no id at all.
    addShape(db, "follow_request", 9, R"({"text":["id","follower_id"],"set":{"avatar":"{origin}/images/avatar/9.png"}})");
    addShape(db, "follow_request", 10, R"({"drop":["id","follower_id"]})");
}

} // namespace devserver
