// Sample comments of the title page's comments section: a pinned, three-deep thread with a
// spoiler, a verified author, a mention, a hashtag and literal markup on the first film, and
// 2,000 comments with replies and likes on one title for the long-list check.
#include "sample_data.h"

#include "database.h"

#include <QDateTime>

namespace devserver {

void SampleData::addCommentsWatchSamples(Database &db)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString insert = QStringLiteral("INSERT INTO comments (title_id, user_id, parent_id, text, rating, has_spoiler, is_pinned, created_at)"
                                          " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (db.count(QStringLiteral("SELECT COUNT(*) FROM titles WHERE id = ?"), {int(LatinMovie)}) > 0) {
        // Newest of the film's comments, so the thread opens the list.
        const qint64 root = db.insert(insert, {int(LatinMovie), 2, QVariant(), QStringLiteral("پایان فیلم را باور نمی‌کردم؛ رودخانه همه چیز را شست و برد."),
                                               4.5, 1, 1, now - 90});
        const qint64 r1 = db.insert(insert, {int(LatinMovie), 1, root, QStringLiteral("@sara کاملاً موافقم! #بهترین_پایان <b>شاهکار</b>"), 0.0, 0, 0, now - 80});
        const qint64 r2 = db.insert(insert, {int(LatinMovie), 4, r1, QStringLiteral("من هنوز به سکانس پل فکر می‌کنم."), 0.0, 0, 0, now - 70});
        db.insert(insert, {int(LatinMovie), 3, r2, QStringLiteral("سه لایه پایین‌تر هم حرف برای گفتن هست."), 0.0, 0, 0, now - 60});
        for (int u : {1, 3, 4, 5, 6})
            db.exec(QStringLiteral("INSERT OR IGNORE INTO comment_likes (comment_id, user_id) VALUES (?, ?)"), {root, u});
        db.exec(QStringLiteral("INSERT OR IGNORE INTO comment_likes (comment_id, user_id) VALUES (?, ?)"), {r1, 2});
        // An own comment of the demo account (its delete button) with a rating.
        db.insert(insert, {int(LatinMovie), 1, QVariant(), QStringLiteral("موسیقی متن فوق‌العاده بود. #موسیقی"), 4.0, 0, 0, now - 300});
    }

    if (db.count(QStringLiteral("SELECT COUNT(*) FROM titles WHERE id = ?"), {int(ManyComments)}) == 0)
        return;
    const char *texts[] = {
        "دیدنش را به همه پیشنهاد می‌کنم.",
        "بازیگری‌ها عالی بود ولی ریتم وسط فیلم افت داشت.",
        "فیلم‌برداری چشم‌نواز و موسیقی به‌یادماندنی.",
        "@neda نظرت درباره پایانش چیه؟",
        "#سینما_ایران همیشه غافلگیر می‌کند.",
    };
    for (int i = 0; i < 2000; ++i) {
        const qint64 author = 1 + (i * 7) % 12;
        const qint64 id = db.insert(insert, {int(ManyComments), author, QVariant(), QString::fromUtf8(texts[i % 5]) + QStringLiteral(" (%1)").arg(i + 1),
                                             double(1 + i % 10) / 2.0, i % 37 == 0 ? 1 : 0, 0, now - 120 - i * 60});
        if (i % 10 == 0) {
            const qint64 reply = db.insert(insert, {int(ManyComments), 1 + (i * 5) % 12, id, QStringLiteral("موافقم!"), 0.0, 0, 0, now - 100 - i * 60});
            db.insert(insert, {int(ManyComments), author, reply, QStringLiteral("ممنون از نظرت"), 0.0, 0, 0, now - 90 - i * 60});
        }
        for (int l = 0; l < i % 6; ++l)
            db.exec(QStringLiteral("INSERT OR IGNORE INTO comment_likes (comment_id, user_id) VALUES (?, ?)"), {id, 2 + l});
    }
}

} // namespace devserver
