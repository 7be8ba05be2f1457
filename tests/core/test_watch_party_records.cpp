// The room, member, message and title records read from JSON: fixed types for the first three
// (a wrong type fails the record), the lenient rating of a title.
#include "features/watch_party/domain/watch_party_records.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace nivra::test;

namespace {

// One field of a record as text, so one table checks every record kind.
QString fieldOf(const QString &kind, const QJsonObject &json, const QString &field)
{
    // The whole record is read before the field is looked up, so a wrong type under any checked
    // key throws, whichever field the row asks for.
    if (kind == QLatin1String("room")) {
        const WatchPartyRoom r = WatchPartyRoom::fromJson(json);
        const QHash<QString, QString> fields{
            {QStringLiteral("id"), r.id},
            {QStringLiteral("movieId"), QString::number(r.movieId)},
            {QStringLiteral("membersCount"), QString::number(r.membersCount)},
            {QStringLiteral("maxMembers"), QString::number(r.maxMembers)},
            {QStringLiteral("status"), r.status},
            {QStringLiteral("currentPosition"), QString::number(r.currentPosition, 'f', 1)},
            {QStringLiteral("isPlaying"), r.isPlaying ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("creatorId"), QString::number(r.creatorId)},
        };
        // A field name missing from the table gives "?", so a misspelt row fails its comparison
        // instead of matching an empty default.
        return fields.value(field, QStringLiteral("?"));
    }
    if (kind == QLatin1String("member")) {
        const WatchPartyMember m = WatchPartyMember::fromJson(json);
        const QHash<QString, QString> fields{
            {QStringLiteral("joinedAt"), m.joinedAt},
            {QStringLiteral("status"), m.status},
            {QStringLiteral("isCreator"), m.isCreator ? QStringLiteral("true") : QStringLiteral("false")},
        };
        return fields.value(field, QStringLiteral("?"));
    }
    if (kind == QLatin1String("message")) {
        const WatchPartyMessage m = WatchPartyMessage::fromJson(json);
        // Any field other than "id" gives the message text.
        return field == QLatin1String("id") ? QString::number(m.id) : m.message;
    }
    // Every other kind ends up here and is read as a title; any field but "qualities" gives the
    // rating with two decimals.
    const WatchPartyMovie m = WatchPartyMovie::fromJson(json);
    if (field == QLatin1String("qualities"))
        return m.qualities.join(QLatin1Char('|'));
    return QString::number(m.rating, 'f', 2);
}

// Marks a row that expects an exception. It must differ from every text a row expects as a real
// value.
const QString kFails = QStringLiteral("<fails>");

} // namespace

// The table test sends each row through fieldOf, which parses the JSON as the named kind and
// returns one field as text. Lists and copies have their own tests, as they need more than one
// record or a changed one.
class TestWatchPartyRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsEachKeyWithItsType_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected"); // kFails: the whole record fails

        // An empty object: every default.
        QTest::newRow("room defaults: id") << "room" << QByteArray("{}") << "id" << "";
        QTest::newRow("room defaults: movie") << "room" << QByteArray("{}") << "movieId" << "0";
        QTest::newRow("room defaults: one member") << "room" << QByteArray("{}") << "membersCount" << "1";
        QTest::newRow("room defaults: six at most") << "room" << QByteArray("{}") << "maxMembers" << "6";
        QTest::newRow("room defaults: active") << "room" << QByteArray("{}") << "status" << "active";
        QTest::newRow("room defaults: at 0.0") << "room" << QByteArray("{}") << "currentPosition" << "0.0";
        QTest::newRow("room defaults: not playing") << "room" << QByteArray("{}") << "isPlaying" << "false";
        // Null counts as a missing key, not as a wrong type. The null status is covered too, since
        // a failure there would throw before membersCount is returned.
        QTest::newRow("room null keys take defaults") << "room" << QByteArray(R"({"members_count":null,"status":null})") << "membersCount" << "1";
        // Wrong types fail the whole record.
        QTest::newRow("room id as a number") << "room" << QByteArray(R"({"id":42})") << "id" << kFails;
        QTest::newRow("room is_playing as 1") << "room" << QByteArray(R"({"is_playing":1})") << "isPlaying" << kFails;
        QTest::newRow("room creator as text") << "room" << QByteArray(R"({"creator_id":"7"})") << "creatorId" << kFails;
        // 7.5 is not rounded or cut to 7; an id with a fraction fails like a text does.
        QTest::newRow("room creator with a fraction") << "room" << QByteArray(R"({"creator_id":7.5})") << "creatorId" << kFails;
        QTest::newRow("room position as text") << "room" << QByteArray(R"({"current_position":"95"})") << "currentPosition" << kFails;
        // A position without a decimal point is still accepted as a real number, and one decimal
        // in fieldOf makes it "95.0".
        QTest::newRow("room position integer is real") << "room" << QByteArray(R"({"current_position":95})") << "currentPosition" << "95.0";
        // Members: the join time from either key, in its text form.
        QTest::newRow("member created_at fallback") << "member" << QByteArray(R"({"created_at":"2024-05-01 10:00:00"})") << "joinedAt" << "2024-05-01 10:00:00";
        // The number has to come out with its full digits; a default double conversion would give
        // "1.71456e+09".
        QTest::newRow("member numeric joined_at") << "member" << QByteArray(R"({"joined_at":1714557600})") << "joinedAt" << "1714557600";
        QTest::newRow("member joined_at wins") << "member" << QByteArray(R"({"joined_at":"a","created_at":"b"})") << "joinedAt" << "a";
        QTest::newRow("member default status") << "member" << QByteArray("{}") << "status" << "buffering";
        // Flags are strict for members as for rooms: 1 is not taken as true.
        QTest::newRow("member is_creator as 1") << "member" << QByteArray(R"({"is_creator":1})") << "isCreator" << kFails;
        QTest::newRow("message id as text") << "message" << QByteArray(R"({"id":"5"})") << "id" << kFails;
        QTest::newRow("message id") << "message" << QByteArray(R"({"id":5,"message":"x"})") << "id" << "5";
        // Titles: the rating is lenient, the qualities any values as texts.
        QTest::newRow("rating from a text") << "movie" << QByteArray(R"({"rating":"7.8/10"})") << "rating" << "7.80";
        // "n/a" holds no digits, so the rating moves on to imdb_score, and 6.5 prints as "6.50".
        QTest::newRow("rating without digits, imdb") << "movie" << QByteArray(R"({"rating":"n/a","imdb_score":6.5})") << "rating" << "6.50";
        QTest::newRow("rating 0 without imdb") << "movie" << QByteArray(R"({"rating":0})") << "rating" << "0.00";
        // This text does have digits, but "1.2.3" is no number, so the rating becomes 0 without
        // failing the record.
        QTest::newRow("rating that does not parse") << "movie" << QByteArray(R"({"rating":"1.2.3"})") << "rating" << "0.00";
        // Unlike the typed fields of the other records, a list as the rating gives 0 and throws
        // nothing.
        QTest::newRow("rating of another type") << "movie" << QByteArray(R"({"rating":[7]})") << "rating" << "0.00";
        QTest::newRow("rating as imdb text") << "movie" << QByteArray(R"({"imdb_score":"8.1"})") << "rating" << "8.10";
        // The number 1080 becomes text, the order is kept, and fieldOf joins the two with "|".
        QTest::newRow("qualities mixed") << "movie" << QByteArray(R"({"qualities":[1080,"720p"]})") << "qualities" << "1080|720p";
        // Only the elements are lenient: a single text in place of the list fails the whole title.
        QTest::newRow("qualities not a list") << "movie" << QByteArray(R"({"qualities":"720p"})") << "qualities" << kFails;
    }
    void readsEachKeyWithItsType()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // The failing rows must return here, because calling fieldOf again in the comparison below
        // would throw outside the check.
        if (expected == kFails) {
            QVERIFY_THROWS_EXCEPTION(WatchPartyTypeError, fieldOf(kind, object, field));
            return;
        }
        QCOMPARE(fieldOf(kind, object, field), expected);
    }

    void listsFailOnAnElementThatIsNoObject()
    {
        // The first element is a valid member, so this shows that one bad element fails the whole
        // list and is not skipped.
        const QJsonArray members = QJsonDocument::fromJson(R"([{"user_id":1},2])").array();
        QVERIFY_THROWS_EXCEPTION(WatchPartyTypeError, WatchPartyMember::listFromJson(members));
        // The counterpart with two objects also shows that user_id alone is enough for a member to
        // be read.
        QCOMPARE(WatchPartyMember::listFromJson(QJsonDocument::fromJson(R"([{"user_id":1},{"user_id":2}])").array()).size(), 2);
    }

    void copiesChangeOnlyWhatIsGiven()
    {
        // is_playing is true because the default is false: a copy that fell back to defaults would
        // show up in the checks below.
        const WatchPartyRoom room = WatchPartyRoom::fromJson(QJsonDocument::fromJson(R"({"id":"K7Q2ZD","quality":"720p","creator_id":3,"is_playing":true})").object());
        // Designated initializers must follow the order in which the struct declares its fields,
        // so creatorId has to stay before currentPosition. Fields left out keep the room's values.
        const WatchPartyRoom moved = room.copyWith({.creatorId = 9, .currentPosition = 12.5});
        QCOMPARE(moved.creatorId, 9);
        QCOMPARE(moved.currentPosition, 12.5);
        QCOMPARE(moved.isPlaying, true);
        QCOMPARE(moved.quality, QStringLiteral("720p"));
        QCOMPARE(room.creatorId, 3); // the original stays
    }
};

QTEST_GUILESS_MAIN(TestWatchPartyRecords)
#include "test_watch_party_records.moc"
