// The reel records of the feed and of one's own reels, and the list the pager holds: ids,
// counts and flags as numbers or text, at any size.
//
// Input: a JSON text; an object is read as one reel, a list as a page of reels (its objects).
// Every reader of a reel runs; a like or save toggle written and undone gives back the reel as
// it came, and a like never steps the count past the ends of its range. The page goes into a
// ReelList, is filtered by poster and totalled as one's own reels.

#include "fuzz_support.h"

#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "features/reels/domain/own_reel_rules.h"
#include "features/reels/domain/reel_feed_rules.h"
#include "features/reels/domain/reel_list.h"
#include "features/reels/domain/reel_record.h"
#include "foundation/json_read.h"

#include <QJsonDocument>

#include <QSet>

#include <limits>

namespace {

void toggledAndUndone(const QJsonObject &reel, const ReelRecord::Toggle &t, const char *what)
{
    QJsonObject changed = reel;
    ReelRecord::apply(changed, t.written);
    ReelRecord::apply(changed, t.previous, t.absent);
    if (changed != reel)
        Fuzz::fail(what, QString::fromUtf8(QJsonDocument(reel).toJson(QJsonDocument::Compact)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ServerConfig server(QStringLiteral("http://127.0.0.1:8787"), QStringLiteral("nivra"));
    const QList<QJsonObject> reels = Fuzz::objects(Fuzz::bytes(data, size));
    QSet<qint64> posters;
    for (const QJsonObject &reel : reels) {
        const qint64 id = ReelRecord::idOf(reel);
        Q_UNUSED(ReelRecord::videoUrl(reel, server));
        Q_UNUSED(ReelRecord::thumbnailUrl(reel, server));
        Q_UNUSED(ReelRecord::coverUrl(reel, server));
        Q_UNUSED(ReelRecord::posterAvatarUrl(reel, server));
        Q_UNUSED(ReelRecord::caption(reel));
        Q_UNUSED(ReelRecord::posterName(reel));
        Q_UNUSED(ReelRecord::posterInitial(reel));
        Q_UNUSED(ReelRecord::posterVerified(reel));
        Q_UNUSED(ReelRecord::hasTitleChip(reel));
        Q_UNUSED(ReelRecord::movieRating(reel));
        Q_UNUSED(ReelRecord::movieYear(reel));
        Q_UNUSED(ReelRecord::isPublished(reel));
        Q_UNUSED(ReelRecord::timeAgo(reel));
        Q_UNUSED(ReelRecord::coverOverride(reel));
        Q_UNUSED(ReelRecord::titleRecord(reel, {}, server));
        Q_UNUSED(ReelRecord::openTarget(id, reel));
        Q_UNUSED(ReelFormat::count(ReelRecord::comments(reel)));
        Q_UNUSED(ReelFormat::count(ReelRecord::views(reel)));
        Q_UNUSED(ReelFormat::count(ReelRecord::manageLikes(reel)));
        Q_UNUSED(OwnReelRules::editId(reel));
        posters.insert(ReelRecord::posterIdOf(reel));

        const qint64 likes = ReelRecord::likes(reel);
        const ReelRecord::Toggle like = ReelRecord::likeToggle(reel);
        const qint64 stepped = JsonRead::integer(like.written.value(QStringLiteral("likes")));
        const qint64 step = ReelRecord::isLiked(reel) ? -1 : 1;
        const bool atEnd = (step > 0 && likes == std::numeric_limits<qint64>::max())
                           || (step < 0 && likes == std::numeric_limits<qint64>::min());
        if (stepped != (atEnd ? likes : likes + step))
            Fuzz::fail("a like stepped the count by something else than one", QString::number(likes));
        toggledAndUndone(reel, like, "a like undone did not give back the reel");
        toggledAndUndone(reel, ReelRecord::saveToggle(reel), "a save undone did not give back the reel");
    }
    Q_UNUSED(ReelRecord::byFollowed(reels, posters));
    Q_UNUSED(OwnReelRules::totals(reels));

    ReelList list;
    list.setReels(reels);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype at = list.indexOfId(ReelRecord::idOf(list.at(i)));
        if (at < 0 || at > i)
            Fuzz::fail("a reel of the list is not found by its id", QString::number(i));
        list.replace(i, list.at(i));
    }
    return 0;
}
