// The social half's rows: notifications with their link targets, a user's comments, follow
// requests and the title page's slides, as the server sends them.
//
// Input: a JSON text; an object is read as each kind of row, a list as a page of them (its
// objects). The ids a row hands on are above 0, a link target names a reel or a title only
// with an id, and a comment's rating is a number.

#include "fuzz_support.h"

#include "features/social/domain/social_rows.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    const QList<QJsonObject> rows = Fuzz::objects(Fuzz::bytes(data, size));
    for (const QJsonObject &o : rows) {
        const SocialRows::NotificationCard card = SocialRows::notificationCard(o);
        if (card.actorId && *card.actorId <= 0)
            Fuzz::fail("a notification's actor id of 0 or below");
        Q_UNUSED(SocialRows::isRead(o));
        Q_UNUSED(SocialRows::hasId(o));
        Q_UNUSED(SocialRows::sendableId(o));
        for (auto it = o.begin(); it != o.end(); ++it) {
            Q_UNUSED(SocialRows::exactInteger(it.value()));
            Q_UNUSED(SocialRows::integerOrText(it.value()));
            Q_UNUSED(SocialRows::typeLook(it.value()));
        }
        QStringList segments;
        const QJsonArray path = o.value(QStringLiteral("path")).toArray();
        for (const QJsonValue &v : path)
            segments.append(v.toString());
        const SocialRows::LinkTarget target = SocialRows::linkTarget(segments, o.value(QStringLiteral("data")));
        if (target.kind != SocialRows::LinkTarget::Kind::None && target.id <= 0)
            Fuzz::fail("a link target without an id", segments.join(QLatin1Char('/')));

        const SocialRows::UserComment comment = SocialRows::userComment(o);
        if (!std::isfinite(comment.rating) || !std::isfinite(comment.movieRating))
            Fuzz::fail("a comment's rating that is no number");
        Q_UNUSED(SocialRows::commentAge(comment.createdAt, now));
        Q_UNUSED(SocialRows::ratingText(comment.rating));
        Q_UNUSED(SocialRows::commentMovie(comment, [](const QString &p) { return p; }));
        Q_UNUSED(SocialRows::followRequest(o));
        Q_UNUSED(SocialRows::slide(o));
    }
    Q_UNUSED(SocialRows::slideCountText(rows.size()));
    return 0;
}
