// The reel record as the reels screens read it: counts with their fallbacks, flags sent as
// true, 1 or "1", ids as numbers or numeric text, the path rule, the title chip, the following
// filter, the title record, the edit overlay and the notification's target.
#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "features/reels/domain/reel_record.h"
#include "features/reels/domain/reel_stores.h"
#include "foundation/preferences.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Invalid JSON becomes an empty object, which the readers treat like a reel with every field
// missing.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The two parts matter separately to the path rule: a relative path goes below the `nivra` folder,
// while a rooted one is joined to the origin alone.
const ServerConfig kServer(u"https://nivra.example"_s, u"nivra"_s);

} // namespace

// The tests feed small JSON records to the `ReelRecord` readers and compare what comes out, with
// the edit store and the preferences joining in for one of them. Most tables hold the JSON as
// bytes, parsed inside the test, so each row shows exactly which types the fields were sent with.
class TestReelRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counts_data()
    {
        // Likes have two columns because the feed and the manage screen prefer different keys. The
        // numbers carry LL since a cell must have exactly its column's type, and a plain 5 would
        // be an int.
        QTest::addColumn<QByteArray>("reel");
        QTest::addColumn<qint64>("feedLikes");
        QTest::addColumn<qint64>("manageLikes");
        QTest::addColumn<qint64>("comments");
        QTest::addColumn<qint64>("views");
        // The feed reads `likes` first and gets 5, while the manage count reads `likes_count`
        // first and gets 9.
        QTest::newRow("likes beside likes_count") << QByteArray(R"({"likes":5,"likes_count":9})") << 5LL << 9LL << 0LL << 0LL;
        QTest::newRow("only likes_count") << QByteArray(R"({"likes_count":9})") << 9LL << 9LL << 0LL << 0LL;
        // A key that is present but null counts as missing, so the second key is used for likes
        // and comments alike.
        QTest::newRow("null falls back") << QByteArray(R"({"likes":null,"likes_count":3,"comments":null,"comments_count":4})") << 3LL << 3LL << 4LL << 0LL;
        // The fallback also works the other way: with no `likes_count`, the manage count takes 12
        // from `likes`.
        QTest::newRow("numeric text") << QByteArray(R"({"likes":"12","comments":"7","views_count":"40"})") << 12LL << 12LL << 7LL << 40LL;
        QTest::newRow("views second key") << QByteArray(R"({"views":8})") << 0LL << 0LL << 0LL << 8LL;
        QTest::newRow("nothing") << QByteArray("{}") << 0LL << 0LL << 0LL << 0LL;
    }
    void counts()
    {
        QFETCH(QByteArray, reel);
        const QJsonObject r = parsed(reel.constData());
        // `QTEST` fetches the named column and compares it with the value, so the expected columns
        // need no `QFETCH`.
        QTEST(ReelRecord::likes(r), "feedLikes");
        QTEST(ReelRecord::manageLikes(r), "manageLikes");
        QTEST(ReelRecord::comments(r), "comments");
        QTEST(ReelRecord::views(r), "views");
    }

    void flagsAndIds_data()
    {
        QTest::addColumn<QByteArray>("reel");
        QTest::addColumn<bool>("liked");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("poster");
        QTest::newRow("booleans") << QByteArray(R"({"id":4,"is_liked":true,"is_saved":false,"user_id":2})") << true << false << 4LL << 2LL;
        // Text "1" is a set flag here, unlike in the public profile's strict reading.
        QTest::newRow("ones") << QByteArray(R"({"id":"4","is_liked":1,"is_saved":"1","user_id":"2"})") << true << true << 4LL << 2LL;
        // 4.0 is a whole number and reads as id 4. The absent `user_id` gives -1, the value that
        // stands for no id.
        QTest::newRow("zeros") << QByteArray(R"({"id":4.0,"is_liked":0,"is_saved":"0"})") << false << false << 4LL << -1LL;
        QTest::newRow("unreadable id") << QByteArray(R"({"id":"abc","user_id":"x"})") << false << false << -1LL << -1LL;
        // The text "true" sets the flag as well, and a flag that is absent reads as false.
        QTest::newRow("missing id") << QByteArray(R"({"is_liked":"true"})") << true << false << -1LL << -1LL;
    }
    void flagsAndIds()
    {
        QFETCH(QByteArray, reel);
        const QJsonObject r = parsed(reel.constData());
        QTEST(ReelRecord::isLiked(r), "liked");
        QTEST(ReelRecord::isSaved(r), "saved");
        QTEST(ReelRecord::idOf(r), "id");
        QTEST(ReelRecord::posterIdOf(r), "poster");
    }

    void pathRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << u"uploads/reels/a.mp4"_s << u"https://nivra.example/nivra/uploads/reels/a.mp4"_s;
        // The leading slash puts the path at the server's root, so the `nivra` folder is left out.
        QTest::newRow("rooted") << u"/media/a.jpg"_s << u"https://nivra.example/media/a.jpg"_s;
        QTest::newRow("https") << u"https://cdn.example/a.mp4"_s << u"https://cdn.example/a.mp4"_s;
        QTest::newRow("http") << u"http://cdn.example/a.mp4"_s << u"http://cdn.example/a.mp4"_s;
        // Not a web address: it goes to the server like any relative path, never to the player
        // as a local file.
        QTest::newRow("file") << u"file:/etc/passwd"_s << u"https://nivra.example/nivra/file:/etc/passwd"_s;
        // Beginning with the letters "http" is not enough to pass as a full address, so this name
        // is resolved like any other relative path.
        QTest::newRow("http-looking name") << u"http.mp4"_s << u"https://nivra.example/nivra/http.mp4"_s;
        // An empty path stays empty instead of turning into the address of the server's folder.
        QTest::newRow("empty") << QString() << QString();
    }
    void pathRule()
    {
        QFETCH(QString, path);
        // The rule is exercised through the `video_url` field.
        QTEST(ReelRecord::videoUrl(QJsonObject{{u"video_url"_s, path}}, kServer), "expected");
    }

    void texts()
    {
        const QJsonObject r = parsed(R"({"display_name":"سارا","movie_year":2021,"poster_verified":"1","is_published":1})");
        QCOMPARE(ReelRecord::posterName(r), u"سارا"_s);
        // The record has a display name, yet the initial is the question mark: it is not taken
        // from `display_name`.
        QCOMPARE(ReelRecord::posterInitial(r), u"؟"_s);
        // The year was sent as a number and comes back as text.
        QCOMPARE(ReelRecord::movieYear(r), u"2021"_s);
        QVERIFY(ReelRecord::posterVerified(r));
        QVERIFY(ReelRecord::isPublished(r));
        // The empty `thumbnail` is passed over, and `cover` is taken ahead of `thumbnail_url`.
        QCOMPARE(ReelRecord::coverUrl(parsed(R"({"thumbnail":"","cover":"/c.jpg","thumbnail_url":"t.jpg"})"), kServer),
                 u"https://nivra.example/c.jpg"_s);
    }

    // The chip needs both a readable title id and a title that is not empty. Either one alone is
    // not enough.
    void titleChip_data()
    {
        QTest::addColumn<QByteArray>("reel");
        QTest::addColumn<bool>("chip");
        QTest::newRow("id and title") << QByteArray(R"({"movie_id":12,"movie_title":"فیلم"})") << true;
        QTest::newRow("id as text") << QByteArray(R"({"movie_id":"12","movie_title":"فیلم"})") << true;
        QTest::newRow("empty title") << QByteArray(R"({"movie_id":12,"movie_title":""})") << false;
        QTest::newRow("null id") << QByteArray(R"({"movie_id":null,"movie_title":"فیلم"})") << false;
        QTest::newRow("neither") << QByteArray("{}") << false;
    }
    void titleChip()
    {
        QFETCH(QByteArray, reel);
        QTEST(ReelRecord::hasTitleChip(parsed(reel.constData())), "chip");
    }

    void titleRecord()
    {
        const QJsonObject reel = parsed(R"({"movie_id":12,"movie_title":"فیلم","movie_rating":"7.5","movie_year":2020,"thumbnail":"/t/1.jpg"})");
        // Not in the catalogue: a minimal record from the reel; a rating sent as text is no number.
        const std::optional<Movie> built = ReelRecord::titleRecord(reel, {}, kServer);
        QVERIFY(built);
        QCOMPARE(built->id, 12);
        QCOMPARE(built->title, u"فیلم"_s);
        QCOMPARE(built->posterUrl, u"https://nivra.example/t/1.jpg"_s);
        // The reel has only one picture to offer, so it serves as poster and backdrop both.
        QCOMPARE(built->backdropUrl, built->posterUrl);
        QCOMPARE(built->rating, 0.0);
        // Only the year is known, and it fills the release date by itself.
        QCOMPARE(built->releaseDate, u"2020"_s);
        QVERIFY(built->cast.isEmpty() && !built->isSeries);

        Movie known;
        known.id = 12;
        known.title = u"The catalogue's own"_s;
        // The match is by id and not by position: the blank `Movie` in front is skipped. The
        // catalogue's own title then wins over the one in the reel.
        QCOMPARE(ReelRecord::titleRecord(reel, {Movie{}, known}, kServer)->title, known.title);
        // Without a title id there is no record, even though the reel names a title and the
        // catalogue is not empty.
        QVERIFY(!ReelRecord::titleRecord(parsed(R"({"movie_title":"فیلم"})"), {known}, kServer));
    }

    void followingFilter()
    {
        // The posters' ids are a number, numeric text, unreadable text and missing, in that order.
        const QList<QJsonObject> reels{parsed(R"({"id":1,"user_id":2})"), parsed(R"({"id":2,"user_id":"3"})"),
                                       parsed(R"({"id":3,"user_id":"x"})"), parsed(R"({"id":4})")};
        // -1 is in the followed list on purpose to be tested: unreadable and missing posters also
        // read as -1, and they must not match it. Only the first two reels remain, in their order.
        const QList<QJsonObject> out = ReelRecord::byFollowed(reels, {2, 3, -1});
        QCOMPARE(out.size(), 2);
        QCOMPARE(ReelRecord::idOf(out.at(1)), 2);
    }

    void toggles()
    {
        // Only likes_count: the like writes `likes` = 10 and leaves likes_count alone.
        QJsonObject reel = parsed(R"({"id":1,"likes_count":9})");
        // A toggle carries what to write, the previous values, and the keys that were absent
        // before. It changes nothing until it is applied.
        const ReelRecord::Toggle like = ReelRecord::likeToggle(reel);
        ReelRecord::apply(reel, like.written);
        QCOMPARE(reel.value(u"likes"_s).toInteger(), 10);
        QCOMPARE(reel.value(u"likes_count"_s).toInteger(), 9);
        QCOMPARE(reel.value(u"is_liked"_s).toBool(), true);
        // Undoing needs both parts: old values are put back, and `likes` and `is_liked`, which the
        // reel did not have, are removed. Comparing the whole object next proves that no key is
        // left over.
        ReelRecord::apply(reel, like.previous, like.absent);
        QCOMPARE(reel, parsed(R"({"id":1,"likes_count":9})"));

        // Liked as 1: the toggle unlikes.
        QJsonObject liked = parsed(R"({"id":1,"is_liked":1,"likes":5})");
        const ReelRecord::Toggle unlike = ReelRecord::likeToggle(liked);
        QCOMPARE(unlike.written, parsed(R"({"is_liked":false,"likes":4})"));
        // The old flag is kept as the 1 that was sent, not as `true`, so an undo restores the
        // record exactly.
        QCOMPARE(unlike.previous, parsed(R"({"is_liked":1,"likes":5})"));

        // The text "1" counts as saved, so the toggle clears it and writes a real boolean.
        QCOMPARE(ReelRecord::saveToggle(parsed(R"({"is_saved":"1"})")).written, parsed(R"({"is_saved":false})"));
    }

    void editOverlay()
    {
        // Declared before the store that is given its address, so it outlives the store.
        Preferences prefs;
        // An edit whose title id was stored as text: the caption applies, the server's id stays.
        prefs.setString(u"nivra_reel_edits"_s,
                        uR"({"7":{"caption":"کپشن تازه","movie_id":"99","movie_title":"دیگر"}})"_s);
        ReelEditStore store(&prefs);
        // Edits are keyed by the reel's id as text, so "7" finds the reel whose id is the number
        // 7.
        const QList<QJsonObject> out = store.overlayList({parsed(R"({"id":7,"caption":"old","movie_id":12})")});
        QCOMPARE(out.at(0).value(u"caption"_s).toString(), u"کپشن تازه"_s);
        QCOMPARE(ReelRecord::movieId(out.at(0)), std::optional<qint64>(12));
        // The edited title text still applies although the title id stored with it was refused.
        QCOMPARE(ReelRecord::movieTitle(out.at(0)), u"دیگر"_s);
    }

    void notificationTarget_data()
    {
        // Optional columns keep a missing id apart from any real number, so no special value is
        // needed here.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<qint64>>("comment");
        QTest::addColumn<std::optional<qint64>>("parent");
        QTest::newRow("comment as text, no parent") << QByteArray(R"({"comment_id":"17"})") << std::optional<qint64>(17) << std::optional<qint64>();
        QTest::newRow("reply") << QByteArray(R"({"comment_id":2,"parent_comment_id":"1"})") << std::optional<qint64>(2) << std::optional<qint64>(1);
        // Text that is not a number and a boolean both read as no id. In particular, `true` does
        // not become 1.
        QTest::newRow("unreadable") << QByteArray(R"({"comment_id":"x","parent_comment_id":true})") << std::optional<qint64>() << std::optional<qint64>();
    }
    void notificationTarget()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<qint64>, comment);
        QFETCH(std::optional<qint64>, parent);
        // The reel's id is passed separately, so the target keeps it even when nothing in the data
        // can be read.
        const ReelsOpenTarget target = ReelRecord::openTarget(5, parsed(data.constData()));
        QCOMPARE(target.reelId, 5);
        QCOMPARE(target.commentId, comment);
        QCOMPARE(target.parentCommentId, parent);
    }
};

// Runs without a GUI, and the moc include below belongs to the class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestReelRecord)
#include "test_reel_record.moc"
