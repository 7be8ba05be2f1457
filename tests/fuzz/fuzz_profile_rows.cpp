// One's own and another user's profile, and the rows of user lists (followers, following,
// search results): ids and counts as numbers or text, at any size.
//
// Input: a JSON text; an object is read as a profile, a continue-watching item, a playlist
// cell, a watched row and a user row, a list as the rows of a page (its objects). An id is read
// as the number it writes, a user's id is above 0; minutes left are never below 0; a watched
// row's progress is a finite number.

#include "fuzz_support.h"

#include "features/profile/domain/own_profile_view.h"
#include "features/profile/domain/public_profile_rules.h"
#include "features/profile/domain/user_list_rows.h"

#include <cmath>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const OwnProfileView::UrlMapper absolute = [](const QString &path) { return QStringLiteral("http://127.0.0.1/") + path; };
    const QList<QJsonObject> rows = Fuzz::objects(Fuzz::bytes(data, size));
    for (const QJsonObject &o : rows) {
        OwnProfileView::Counts counts;
        counts.followers = PublicProfileRules::countOf(o.value(QStringLiteral("followers_count")));
        counts.following = PublicProfileRules::countOf(o.value(QStringLiteral("following_count")));
        counts.reels = PublicProfileRules::idOf(o.value(QStringLiteral("reels_count")));
        Q_UNUSED(OwnProfileView::header(o, {}, counts));
        Q_UNUSED(OwnProfileView::strictFlag(o.value(QStringLiteral("is_verified"))));
        const OwnProfileView::CwTile tile = OwnProfileView::cwTile(o, absolute);
        if (tile.remainingMinutes < 0 || !std::isfinite(tile.progress))
            Fuzz::fail("a continue-watching tile with minutes below 0 or a progress that is no number");
        Q_UNUSED(OwnProfileView::playlistCell(o, absolute));

        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::optional<qint64> id = PublicProfileRules::idOf(it.value());
            if (id && it.value().isString() && it.value().toString().trimmed().toLongLong() != *id)
                Fuzz::fail("a profile id read as another number", it.key());
            const std::optional<qint64> user = UserListRows::userId(it.value());
            if (user && *user <= 0)
                Fuzz::fail("a user id of 0 or below", it.key());
            Q_UNUSED(PublicProfileRules::countOf(it.value()));
            Q_UNUSED(PublicProfileRules::formatViews(it.value()));
            Q_UNUSED(PublicProfileRules::strictFlag(it.value()));
        }
        Q_UNUSED(PublicProfileRules::followStatusOf(o.value(QStringLiteral("follow_status")).toString()));
        Q_UNUSED(PublicProfileRules::episodeCredit(o));
        Q_UNUSED(PublicProfileRules::qualifiesAsWatched(o));
        if (const std::optional<double> p = PublicProfileRules::tileProgress(o); p && !std::isfinite(*p))
            Fuzz::fail("a watched tile's progress that is no number");
        QJsonObject withTotal = o;
        PublicProfileRules::applySeriesTotal(withTotal, std::numeric_limits<qint64>::max());
        Q_UNUSED(PublicProfileRules::tileProgress(withTotal));

        Q_UNUSED(UserListRows::row(o, UserListRows::searchResults(), absolute));
        Q_UNUSED(UserListRows::row(o, UserListRows::followList(true), absolute));
    }
    Q_UNUSED(OwnProfileView::shownPlaylists(rows));
    const QList<QJsonObject> watched =
        PublicProfileRules::enrichWatched(rows, [](qint64 titleId) { return titleId % 2 == 0 ? titleId : qint64(0); });
    Q_UNUSED(PublicProfileRules::seriesNeedingTotals(watched));
    if (!rows.isEmpty()) {
        const QString name = rows.first().value(QStringLiteral("username")).toString();
        if (const std::optional<QString> query = UserListRows::searchQuery(name))
            Q_UNUSED(UserListRows::exactMatch(rows, *query));
    }
    return 0;
}
