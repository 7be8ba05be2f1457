// Counts and ids from the server at the ends of their range: each is read exactly and every
// step on it saturates. Built with -DNIVRA_SANITIZE=undefined these rows stop the process at an
// overflow or an out-of-range cast instead of passing on a wrapped value.
#include "data/stores/cw_items.h"
#include "features/downloads/domain/download_format.h"
#include "features/player/domain/episode_order.h"
#include "features/playlists/domain/playlist_rules.h"
#include "features/profile/domain/own_profile_view.h"
#include "features/profile/domain/user_list_rows.h"
#include "features/reels/domain/own_reel_rules.h"
#include "features/reels/domain/reel_comments.h"
#include "features/reels/domain/reel_record.h"
#include "features/title/domain/title_info.h"
#include "features/watch_party/domain/lobby_rules.h"
#include "features/watch_party/domain/room_playback_rules.h"
#include "features/watch_party/domain/watch_party_control.h"
#include "foundation/json_read.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>
#include <optional>

namespace {

// As a double, kMax rounds up to 2^63, which no longer fits a qint64. The rows therefore write the
// ends as plain digits or as text, and the results are compared as integers.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Malformed text, or text that is not an object, gives an empty object and no error. A slip in a
// row's JSON therefore shows up as missing fields in a comparison, not as a parse failure.
QJsonObject objectOf(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two have
// to be renamed together. QFETCH finds a column by its name and needs the very type given to
// addColumn.
class TestServerCounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty optional stands for "no integer", which keeps an unusable value apart from a real
    // 0. Reading does not saturate: 2^63 as text gives nothing, not kMax.
    void exactInteger_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("top as a number") << QByteArray("9223372036854775807") << std::optional<qint64>(kMax);
        QTest::newRow("bottom as a number") << QByteArray("-9223372036854775808") << std::optional<qint64>(kMin);
        QTest::newRow("top as text") << QByteArray("\"9223372036854775807\"") << std::optional<qint64>(kMax);
        // A double has 53 significant bits, so after a detour through one this would come back as
        // 9007199254740992.
        QTest::newRow("2^53 + 1 stays itself") << QByteArray("9007199254740993") << std::optional<qint64>(9007199254740993);
        // Only the value has to be whole, not its spelling: 12.0 gives 12, while 12.5 below is
        // refused and not rounded.
        QTest::newRow("whole double") << QByteArray("12.0") << std::optional<qint64>(12);
        QTest::newRow("padded text") << QByteArray("\" -3 \"") << std::optional<qint64>(-3);
        QTest::newRow("fraction") << QByteArray("12.5") << std::optional<qint64>();
        QTest::newRow("1e300") << QByteArray("1e300") << std::optional<qint64>();
        QTest::newRow("-1e300") << QByteArray("-1e300") << std::optional<qint64>();
        QTest::newRow("2^63 as text") << QByteArray("\"9223372036854775808\"") << std::optional<qint64>();
        QTest::newRow("flag") << QByteArray("true") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
    }
    // The rows are bare values with no object around them, so they go through JsonRead::parse;
    // objectOf would turn each into an empty object.
    void exactInteger()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, expected);
        const std::optional<QJsonValue> v = JsonRead::parse(json);
        QVERIFY(v);
        QCOMPARE(JsonRead::exactInteger(*v), expected);
    }

    // Sum and difference are checked on the same pair, so a row that presses one of them against
    // an end also shows that the other still gives the exact result.
    void saturating_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<qint64>("difference");
        QTest::newRow("top up") << kMax << qint64(1) << kMax << kMax - 1;
        QTest::newRow("bottom down") << kMin << qint64(-1) << kMin << kMin + 1;
        QTest::newRow("top down") << kMax << qint64(-1) << kMax - 1 << kMax;
        QTest::newRow("bottom up") << kMin << qint64(1) << kMin + 1 << kMin;
        // 0 - kMin is 2^63, one past the top, so it holds at kMax. Subtracting by adding the
        // negated delta cannot work here, because -kMin itself overflows.
        QTest::newRow("zero minus bottom") << qint64(0) << kMin << kMin << kMax;
        // The exact neighbour of the row above: -1 - kMin is 2^63 - 1, which is kMax with no
        // holding, while the sum falls below the bottom and stays at kMin.
        QTest::newRow("minus one minus bottom") << qint64(-1) << kMin << kMin << kMax;
        QTest::newRow("plain") << qint64(5) << qint64(-7) << qint64(-2) << qint64(12);
    }
    void saturating()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, delta);
        QFETCH(qint64, sum);
        QFETCH(qint64, difference);
        QCOMPARE(JsonRead::saturatingAdd(value, delta), sum);
        QCOMPARE(JsonRead::saturatingSub(value, delta), difference);
    }

    // A tap on like at either end of the range: the count holds instead of wrapping, and the
    // tap undone puts back exactly what the server sent.
    void reelLikeToggle_data()
    {
        QTest::addColumn<QByteArray>("reel");
        QTest::addColumn<qint64>("written");
        QTest::newRow("top, not liked") << QByteArray(R"({"likes":"9223372036854775807"})") << kMax;
        // The 1 counts as liked, so this tap is an unlike and steps down from the bottom. The top
        // rows carry no is_liked and step up.
        QTest::newRow("bottom, liked") << QByteArray(R"({"likes":"-9223372036854775808","is_liked":1})") << kMin;
        QTest::newRow("top as a number") << QByteArray(R"({"likes":9223372036854775807})") << kMax;
        QTest::newRow("plain") << QByteArray(R"({"likes":4,"is_liked":true})") << qint64(3);
    }
    // The toggle is worked out once, before anything is written, and carries the tap as well as
    // its undo. The undo cannot be arithmetic: at the top the tap leaves kMax, and one less would
    // be kMax - 1. Comparing whole objects also demands that a count sent as text is text again
    // and that no field remains which the record did not have.
    void reelLikeToggle()
    {
        QFETCH(QByteArray, reel);
        QFETCH(qint64, written);
        QJsonObject record = objectOf(reel.constData());
        const QJsonObject before = record;
        const ReelRecord::Toggle t = ReelRecord::likeToggle(record);
        ReelRecord::apply(record, t.written);
        QCOMPARE(ReelRecord::likes(record), written);
        ReelRecord::apply(record, t.previous, t.absent);
        QCOMPARE(record, before);
    }

    // Toggling a comment twice is two steps, not a step and its undo: the like holds at kMax, and
    // the unlike then counts down from there to kMax - 1.
    void reelCommentCounts()
    {
        QJsonObject comment = objectOf(R"({"id":1,"likes_count":"9223372036854775807"})");
        ReelComments::toggleLike(comment);
        QCOMPARE(JsonRead::integer(comment.value(QStringLiteral("likes_count"))), kMax);
        ReelComments::toggleLike(comment);
        QCOMPARE(JsonRead::integer(comment.value(QStringLiteral("likes_count"))), kMax - 1);

        QJsonObject parent = objectOf(R"({"id":2,"replies_count":"9223372036854775807"})");
        ReelComments::addReplies(parent, 1);
        QCOMPARE(JsonRead::integer(parent.value(QStringLiteral("replies_count"))), kMax);
        // The amount can be as large as the count, so holding has to work for more than steps of
        // one.
        ReelComments::addReplies(parent, kMax);
        QCOMPARE(JsonRead::integer(parent.value(QStringLiteral("replies_count"))), kMax);
        // A reply count has its floor at 0, not at kMin: a negative count from the server with one
        // reply taken away ends at 0.
        QJsonObject low = objectOf(R"({"id":3,"replies_count":"-9223372036854775808"})");
        ReelComments::addReplies(low, -1);
        QCOMPARE(JsonRead::integer(low.value(QStringLiteral("replies_count"))), qint64(0));
    }

    void playlistLikes_data()
    {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<bool>("wasLiked");
        QTest::addColumn<qint64>("stepped");
        // A stepped playlist count is held between 0 and 2^30 (1073741824), a much lower top than
        // kMax. The limit applies to the result of the step, so the server's kMax plus a like
        // comes out as 2^30.
        QTest::newRow("top, a like") << QByteArray(R"({"likes_count":"9223372036854775807"})") << false << (qint64(1) << 30);
        QTest::newRow("top as a number, a like") << QByteArray(R"({"likes":9223372036854775807})") << false << (qint64(1) << 30);
        QTest::newRow("zero, unliked") << QByteArray(R"({"likes_count":0})") << true << qint64(0);
    }
    void playlistLikes()
    {
        QFETCH(QByteArray, playlist);
        QFETCH(bool, wasLiked);
        QFETCH(qint64, stepped);
        // wasLiked is the state before the tap: true takes one away, false adds one. The two lines
        // below feed the ends straight into stepLikes and do not depend on the row.
        QCOMPARE(PlaylistRules::stepLikes(PlaylistRules::likesCount(objectOf(playlist.constData())), wasLiked), stepped);
        QCOMPARE(PlaylistRules::stepLikes(kMax, false), qint64(1) << 30);
        QCOMPARE(PlaylistRules::stepLikes(kMin, true), qint64(0));
    }

    // A user id has to be a whole number above 0. Zero, negative and fractional ids give none, so
    // a caller never gets a number that only looks like an id; digits sent as text are accepted.
    void userId_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::newRow("1e300") << QByteArray(R"({"id":1e300})") << std::optional<qint64>();
        QTest::newRow("-1e300") << QByteArray(R"({"id":-1e300})") << std::optional<qint64>();
        // One past the top, and a trap for a range check made in doubles: kMax converted to double
        // is 2^63 too, so "not greater than kMax" would let this value through to the cast.
        QTest::newRow("2^63") << QByteArray(R"({"id":9223372036854775808})") << std::optional<qint64>();
        QTest::newRow("top") << QByteArray(R"({"id":9223372036854775807})") << std::optional<qint64>(kMax);
        QTest::newRow("2^53 + 1") << QByteArray(R"({"id":9007199254740993})") << std::optional<qint64>(9007199254740993);
        QTest::newRow("text") << QByteArray(R"({"id":"42"})") << std::optional<qint64>(42);
        QTest::newRow("zero") << QByteArray(R"({"id":0})") << std::optional<qint64>();
        QTest::newRow("negative") << QByteArray(R"({"id":-5})") << std::optional<qint64>();
        QTest::newRow("fraction") << QByteArray(R"({"id":4.5})") << std::optional<qint64>();
    }
    void userId()
    {
        QFETCH(QByteArray, user);
        QFETCH(std::optional<qint64>, id);
        QCOMPARE(UserListRows::userId(objectOf(user.constData()).value(QStringLiteral("id"))), id);
    }

    // Minutes left of a continue-watching item: a position before the start counts from the
    // start, and the rounding up adds nothing that could overflow.
    void remainingMinutes_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("minutes");
        // The position counts as 0, which leaves 9e18 seconds, or 150000000000000000 minutes.
        // Plain subtraction would give 1.8e19, about twice what a qint64 holds.
        QTest::newRow("far before the start") << qint64(-9e18) << qint64(9e18) << qint64(9e18) / 60;
        // kMax leaves a remainder of 7 when divided by 60, so one more minute is due. Adding 59
        // before the division would overflow here.
        QTest::newRow("bottom to top") << kMin << kMax << kMax / 60 + 1;
        QTest::newRow("one second left at the top") << kMax - 1 << kMax << qint64(1);
        QTest::newRow("ninety seconds") << qint64(30) << qint64(120) << qint64(2);
        QTest::newRow("done") << qint64(120) << qint64(120) << qint64(0);
    }
    void remainingMinutes()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, duration);
        QFETCH(qint64, minutes);
        QCOMPARE(OwnProfileView::remainingMinutes(position, duration), minutes);
        // The same numbers go to the second reader as text in an item, so its parsing is tested
        // along with its arithmetic.
        const QJsonObject item{{QStringLiteral("position"), QString::number(position)},
                               {QStringLiteral("duration_seconds"), QString::number(duration)}};
        // This reader answers with an int and holds at its top: 150000000000000000 minutes become
        // 2147483647. The smaller value is picked as a qint64 before the cast, since the cast
        // alone would cut off the high bits.
        QCOMPARE(cw_items::remainingMinutes(item), int(std::min<qint64>(minutes, std::numeric_limits<int>::max())));
    }

    // The control messages carry ids as the integers they are: an id above 2^53 comes back as
    // itself, not as its neighbour through a double.
    void controlIds_data()
    {
        // Control ids have no sign rule: zero and the bottom come back unchanged, unlike the ids
        // read by UserListRows::userId.
        QTest::addColumn<qint64>("id");
        QTest::newRow("2^53 + 1") << qint64(9007199254740993);
        QTest::newRow("top") << kMax;
        QTest::newRow("bottom") << kMin;
        QTest::newRow("zero") << qint64(0);
    }
    void controlIds()
    {
        QFETCH(qint64, id);
        // The id makes the full trip: written into message text, found again behind the prefix,
        // then read from the object. Each optional is verified before it is dereferenced, so a
        // message that does not parse fails the row and does not crash it.
        const std::optional<QJsonObject> host = WatchPartyControl::objectOf(WatchPartyControl::hostText(id), WatchPartyControl::kHostPrefix);
        QVERIFY(host);
        QCOMPARE(WatchPartyControl::integer(host->value(QStringLiteral("host_user_id"))), std::optional<qint64>(id));
        const std::optional<QJsonObject> episode = WatchPartyControl::objectOf(
            WatchPartyControl::episodeText(id, 1, 2, QString(), QString(), QString(), QString()), WatchPartyControl::kEpisodePrefix);
        QVERIFY(episode);
        QCOMPARE(WatchPartyControl::integer(episode->value(QStringLiteral("episode_id"))), std::optional<qint64>(id));
        QCOMPARE(WatchPartyControl::integer(QJsonValue(1e300)), std::optional<qint64>());
    }

    // The other readers that cast a number from outside: 1e300 is no integer to any of them,
    // and a whole number above 2^53 reads as itself.
    void otherReaders()
    {
        // The readers differ in how they say "no integer": some return an empty optional, others
        // 0. A caller of the second kind cannot tell a refused value from a real zero.
        const QJsonValue huge(1e300);
        QCOMPARE(LobbyRules::intOf(huge), std::optional<qint64>());
        QCOMPARE(LobbyRules::intOf(objectOf(R"({"v":9007199254740993})").value(QStringLiteral("v"))),
                 std::optional<qint64>(9007199254740993));
        // As text the value is not refused but printed in the double's short form.
        QCOMPARE(LobbyRules::textOf(huge), QStringLiteral("1e+300"));
        QCOMPARE(LobbyRules::extractWatchCount(objectOf(R"({"members_count":1e300})")), std::optional<int>());
        QCOMPARE(LobbyRules::extractWatchCount(objectOf(R"({"members_count":3})")), std::optional<int>(3));
        QCOMPARE(RoomPlaybackRules::lenientOptionalInt(QVariant(1e300)), std::optional<qint64>());
        QCOMPARE(RoomPlaybackRules::lenientOptionalInt(QVariant(QStringLiteral("1e300"))), std::optional<qint64>());
        QCOMPARE(EpisodeOrder::numberOf(huge), qint64(0));
        QCOMPARE(DownloadFormat::intOf(QVariantMap{{QStringLiteral("n"), QStringLiteral("1e300")}}, "n"), qint64(0));
        // The refused id stays in the list as 0, so the answer keeps its length and the order of
        // its entries.
        QCOMPARE(TitleInfo::castIdsFromAnswer({objectOf(R"({"id":1e300})"), objectOf(R"({"id":9007199254740993})")}),
                 (QList<qint64>{0, 9007199254740993}));

        // The totals of one's own reels: two counts near the top hold at the top.
        const QJsonObject top = objectOf(R"({"likes_count":9223372036854775807,"views_count":"9223372036854775807"})");
        // The same reel twice, with likes as a number and views as text, so both spellings reach
        // the sum.
        const OwnReelRules::Totals t = OwnReelRules::totals({top, top});
        QCOMPARE(t.reels, qint64(2));
        QCOMPARE(t.likes, kMax);
        QCOMPARE(t.views, kMax);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestServerCounts)
#include "test_server_counts.moc"
