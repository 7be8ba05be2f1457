// The comments of a reel as the comment sheet gets them: ids, counts and flags as numbers or
// text, replies per parent, pins.
//
// Input: a JSON text; an object is read as one comment, a list as the sheet's comments (its
// objects, each also the only reply of the one before). Every comment is read as the row shows
// it; a like tapped twice gives back its count and state whenever the count had room for the
// step, and a reply added and taken away gives back the reply count. Pins toggled on every
// comment and put back leave the pins as they were.

#include "fuzz_support.h"

#include "data/api/server_config.h"
#include "features/reels/domain/reel_comments.h"
#include "foundation/json_read.h"

#include <QJsonDocument>
#include <QSet>

#include <limits>

namespace {

QString textOf(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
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
    const QList<QJsonObject> comments = Fuzz::objects(Fuzz::bytes(data, size));
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    for (const QJsonObject &c : comments) {
        const std::optional<ReelComments::View> before = ReelComments::view(c, server);
        if (before && (before->id <= 0 || before->likes < 0 || before->replies < 0))
            Fuzz::fail("a comment row with an id or count below its range", textOf(c));

        QJsonObject liked = c;
        ReelComments::toggleLike(liked);
        const std::optional<ReelComments::View> once = ReelComments::view(liked, server);
        ReelComments::toggleLike(liked);
        const std::optional<ReelComments::View> twice = ReelComments::view(liked, server);
        if (before && once && twice) {
            if (once->liked == before->liked)
                Fuzz::fail("a like left the liked state as it was", textOf(c));
            const bool room = before->liked ? before->likes >= 1 : before->likes < kMost;
            if (room && (twice->likes != before->likes || twice->liked != before->liked))
                Fuzz::fail("a like tapped twice did not give back the count", textOf(c));
        }

        QJsonObject replied = c;
        ReelComments::addReplies(replied, 1);
        ReelComments::addReplies(replied, -1);
        const std::optional<ReelComments::View> after = ReelComments::view(replied, server);
        if (before && after && before->replies < kMost && after->replies != before->replies)
            Fuzz::fail("a reply added and taken away changed the reply count", textOf(c));
        ReelComments::addReplies(replied, kMost, kMost);
        ReelComments::addReplies(replied, std::numeric_limits<qint64>::min());
    }

    ReelComments::Thread thread;
    thread.setComments(comments);
    for (qsizetype i = 1; i < comments.size(); ++i) {
        if (const std::optional<qint64> parent = ReelComments::idOf(comments.at(i - 1)))
            thread.setReplies(*parent, {comments.at(i)});
    }
    const QSet<qint64> pinned = thread.pinnedIds();
    for (const QJsonObject &c : comments) {
        const std::optional<qint64> id = ReelComments::idOf(c);
        if (!id)
            continue;
        Q_UNUSED(thread.find(*id));
        const QSet<qint64> before = thread.togglePin(*id);
        thread.restorePins(before);
        if (thread.pinnedIds() != pinned)
            Fuzz::fail("pins put back are not the pins of before", textOf(c));
    }
    for (const QJsonObject &c : comments) {
        if (const std::optional<qint64> id = ReelComments::idOf(c))
            thread.remove(*id, false, std::nullopt);
    }
    return 0;
}
