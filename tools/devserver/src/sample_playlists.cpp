// Samples of the playlist screens: some of sara's playlists (13 to 18) are sent in the other
// shapes the product's server answers in. How a record is sent differently from what is stored
// lies in `sample_shapes` (ApiHandler::shaped), so a like still counts in the stored tables.
#include "sample_data.h"

#include "database.h"

namespace devserver {

namespace {

void addShape(Database &db, qint64 playlistId, const char *shape)
{
    db.exec(QStringLiteral("INSERT OR REPLACE INTO sample_shapes (kind, row_id, shape) VALUES ('playlist', ?, ?)"),
            {playlistId, QString::fromUtf8(shape)});
}

} // namespace

void SampleData::addPlaylistSamples(Database &db)
{
    // The owner only under "user_id"; "is_liked" as the text "1" (not liked).
    addShape(db, 13, R"({"drop":["owner_id"],"set":{"is_liked":"1"}})");
    // The owner's id, the counts and the views as texts.
    addShape(db, 14, R"({"text":["owner_id","likes_count","movies_count","views_count"]})");
    // A title list with an element that is no title, and a cover relative to the API folder.
    // Also a "likes" of 9 beside the real "likes_count": the page and explore count 9.
    addShape(db, 15, R"({"append":{"movies":[42,"x"]},"set":{"cover":"images/playlist/15.jpg","likes":9}})");
    // "is_liked" as the number 1; the explore keys under their other names.
    addShape(db, 16, R"({"set":{"is_liked":1,"views":120,"watched_count":"7"},"drop":["views_count","movies_watched"]})");
    // Two playlists equal in views and watched titles, under either name, as numbers or texts.
    addShape(db, 17, R"({"drop":["views_count","movies_watched"],"set":{"views":"250","watched_count":5}})");
    addShape(db, 18, R"({"set":{"views_count":250,"movies_watched":"5"}})");
}

} // namespace devserver
