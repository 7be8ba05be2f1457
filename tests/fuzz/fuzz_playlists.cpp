// Playlists as the explore page, a playlist's page and the creation flow read them: ids, owners
// and like counts as numbers or text, titles nested in "movies".
//
// Input: a JSON text; an object is read as one playlist and as a create answer, a list as the
// explore page (its objects). A heart tapped and tapped back gives back the count whenever the
// count was inside the range the page keeps (0 .. 2^30); a step never leaves that range. The
// page is sorted, filtered by a name, and searched for a newly created playlist.

#include "fuzz_support.h"

#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "features/playlists/domain/playlist_creation.h"
#include "features/playlists/domain/playlist_rules.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ServerConfig server(QStringLiteral("http://127.0.0.1:8787"), QStringLiteral("nivra"));
    constexpr qint64 kMost = qint64(1) << 30;
    const QList<QJsonObject> playlists = Fuzz::objects(Fuzz::bytes(data, size));
    QSet<qint64> known;
    for (const QJsonObject &p : playlists) {
        const qint64 likes = PlaylistRules::likesCount(p);
        if (likes < 0)
            Fuzz::fail("a like count below 0", QString::number(likes));
        for (const bool wasLiked : {false, true}) {
            const qint64 stepped = PlaylistRules::stepLikes(likes, wasLiked);
            if (stepped < 0 || stepped > kMost)
                Fuzz::fail("a stepped like count outside 0 .. 2^30", QString::number(stepped));
            const bool inside = wasLiked ? likes >= 1 && likes <= kMost : likes < kMost;
            if (inside && PlaylistRules::stepLikes(stepped, !wasLiked) != likes)
                Fuzz::fail("a heart tapped back did not give back the count", QString::number(likes));
        }
        known.insert(PlaylistRules::idOf(p.value(QStringLiteral("id"))));
        Q_UNUSED(PlaylistRules::idOf(p.value(QStringLiteral("id")).toVariant()));
        Q_UNUSED(PlaylistRules::numberOf(p.value(QStringLiteral("views_count"))));
        Q_UNUSED(PlaylistRules::cardCount(p, {"items_count", "movies_count"}));
        Q_UNUSED(PlaylistRules::strictFlag(p.value(QStringLiteral("is_liked"))));
        Q_UNUSED(PlaylistRules::ownerId(p));
        Q_UNUSED(PlaylistRules::imageUrl(server, p.value(QStringLiteral("cover")).toString(), ServerConfig::AbsoluteTest::HttpPrefix));
        const QList<Movie> titles = PlaylistRules::titlesOf(p.value(QStringLiteral("movies")), server);
        Q_UNUSED(PlaylistCreation::ofKind(titles, 0));
        Q_UNUSED(PlaylistCreation::ofKind(titles, 1));
        QSet<qint64> ids;
        for (const Movie &m : titles)
            ids.insert(m.id);
        Q_UNUSED(PlaylistCreation::offeredForEdit(titles, ids, {}));
        const qint64 replyId = PlaylistCreation::extractPlaylistId(p);
        if (replyId < 0)
            Fuzz::fail("a created playlist's id below 0", QString::number(replyId));
        Q_UNUSED(PlaylistCreation::resolveCreated(playlists, known, p.value(QStringLiteral("name")).toString(), replyId));
        Q_UNUSED(PlaylistCreation::resolveCreated(playlists, std::nullopt, QString(), replyId));
    }
    const QList<QJsonObject> sorted = PlaylistRules::sortedForExplore(playlists);
    if (sorted.size() != playlists.size())
        Fuzz::fail("sorting the explore page lost playlists", QString::number(playlists.size()));
    const QString query = playlists.isEmpty() ? QString() : playlists.first().value(QStringLiteral("name")).toString().left(3);
    Q_UNUSED(PlaylistRules::filteredByName(sorted, query));
    return 0;
}
