// The playlist screens' reading of server maps, without a server: what an id, a count, a flag
// and an owner are, the explore order and name filter, and the titles of a playlist page.
#include "features/playlists/domain/playlist_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace Rules = PlaylistRules;

namespace {

// Text that does not parse, or whose top level is no object, yields an empty object, so a broken
// row looks the same as a map with missing keys.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

QList<QJsonObject> maps(const char *text)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray(text)).array())
        out.append(v.toObject());
    return out;
}

// Lists are compared by name alone. A map without a "name" shows up as an empty string and is not
// left out, so lengths still match.
QStringList names(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &p : list)
        out.append(p.value(QStringLiteral("name")).toString());
    return out;
}

} // namespace

class TestPlaylistRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 0 stands for "no id". Text is trimmed and must be a whole number, so " 12 " gives 12 while
    // "12.5" gives 0.
    void routeIds_data()
    {
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QVariant(12) << qint64(12);
        // 5000000000 is above the 32-bit limit of 2147483647, so a detour through int would change
        // it.
        QTest::newRow("64-bit") << QVariant(qint64(5000000000)) << qint64(5000000000);
        QTest::newRow("whole double") << QVariant(12.0) << qint64(12);
        // A fraction is refused, not rounded or cut: 12.5 must not open playlist 12.
        QTest::newRow("fraction") << QVariant(12.5) << qint64(0);
        QTest::newRow("text") << QVariant(QStringLiteral("12")) << qint64(12);
        QTest::newRow("text with spaces") << QVariant(QStringLiteral(" 12 ")) << qint64(12);
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << qint64(0);
        QTest::newRow("decimal text") << QVariant(QStringLiteral("12.5")) << qint64(0);
        // A negative number passes through unchanged, so a caller that needs a usable id has to
        // test for greater than 0, not just for non-zero.
        QTest::newRow("negative") << QVariant(-3) << qint64(-3);
        QTest::newRow("nothing") << QVariant() << qint64(0);
        // QVariant itself would convert true to 1; the rule must reject the type before
        // converting.
        QTest::newRow("flag") << QVariant(true) << qint64(0);
    }
    void routeIds()
    {
        QFETCH(QVariant, argument);
        QFETCH(qint64, expected);
        QCOMPARE(Rules::idOf(argument), expected);
    }

    // The same id rule for JSON values, which arrive as numbers or as text depending on the
    // answer.
    void mapIds_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << R"({"id": 7})" << qint64(7);
        QTest::newRow("text") << R"({"id": "7"})" << qint64(7);
        QTest::newRow("letters") << R"({"id": "x7"})" << qint64(0);
        QTest::newRow("missing") << R"({})" << qint64(0);
        QTest::newRow("null") << R"({"id": null})" << qint64(0);
        QTest::newRow("list") << R"({"id": [7]})" << qint64(0);
    }
    // A missing key reaches idOf as an undefined value and an explicit null as a null value. These
    // are two different JSON types, and both must give 0.
    void mapIds()
    {
        QFETCH(QString, map);
        QFETCH(qint64, expected);
        QCOMPARE(Rules::idOf(json(map.toUtf8().constData()).value(QStringLiteral("id"))), expected);
    }

    // The page's like count: the larger of the two keys, each read as an integer, never below 0.
    void likesCount_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text 7, number 9") << R"({"likes_count": "7", "likes": 9})" << qint64(9);
        QTest::newRow("text larger") << R"({"likes_count": "12", "likes": 9})" << qint64(12);
        QTest::newRow("both missing") << R"({})" << qint64(0);
        QTest::newRow("negative") << R"({"likes": -3})" << qint64(0);
        // Counts round where ids refuse: 4.6 becomes 5 here, while 12.5 as an id gives 0.
        QTest::newRow("fraction rounds") << R"({"likes_count": 4.6})" << qint64(5);
        QTest::newRow("letters") << R"({"likes_count": "many", "likes": null})" << qint64(0);
    }
    void likesCount()
    {
        QFETCH(QString, map);
        QFETCH(qint64, expected);
        QCOMPARE(Rules::likesCount(json(map.toUtf8().constData())), expected);
    }

    // The second column is the state before the tap, so false means a like is being added and true
    // means it is being taken back.
    void stepLikes_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("wasLiked");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("like") << qint64(4) << false << qint64(5);
        QTest::newRow("unlike") << qint64(4) << true << qint64(3);
        QTest::newRow("unlike at 0 stays 0") << qint64(0) << true << qint64(0);
        // At 2^30 (1073741824) a further like leaves the count as it is. The qint64 casts keep the
        // column type exact, which QTest needs when it stores and fetches the value.
        QTest::newRow("like at the ceiling") << (qint64(1) << 30) << false << (qint64(1) << 30);
    }
    void stepLikes()
    {
        QFETCH(qint64, count);
        QFETCH(bool, wasLiked);
        QFETCH(qint64, expected);
        QCOMPARE(Rules::stepLikes(count, wasLiked), expected);
    }

    // The flag is strict: true and the number 1 count as liked, the text "1" and the number 2 do
    // not. The owner is read more loosely, so the text "15" is accepted as 15.
    void flagsAndOwner_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<bool>("liked");
        QTest::addColumn<qint64>("owner");
        QTest::newRow("true, owner number") << R"({"is_liked": true, "owner_id": 4})" << true << qint64(4);
        QTest::newRow("1, only user_id") << R"({"is_liked": 1, "user_id": 15})" << true << qint64(15);
        QTest::newRow("text 1, owner text") << R"({"is_liked": "1", "owner_id": "15"})" << false << qint64(15);
        QTest::newRow("2, owner_id wins") << R"({"is_liked": 2, "owner_id": 3, "user_id": 15})" << false << qint64(3);
        QTest::newRow("no owner") << R"({"is_liked": false})" << false << qint64(0);
        // The presence of the key decides, not its value: with "owner_id" there but null,
        // "user_id" is not consulted and the owner is 0. Compare the row that has "user_id" alone,
        // which gives 15.
        QTest::newRow("owner_id null does not fall back") << R"({"owner_id": null, "user_id": 15})" << false << qint64(0);
    }
    void flagsAndOwner()
    {
        QFETCH(QString, map);
        QFETCH(bool, liked);
        QFETCH(qint64, owner);
        const QJsonObject p = json(map.toUtf8().constData());
        QCOMPARE(Rules::strictFlag(p.value(QStringLiteral("is_liked"))), liked);
        QCOMPARE(Rules::ownerId(p), owner);
    }

    // A card's counts come as they were sent; the first key present wins, also when it is 0.
    void cardCounts()
    {
        QCOMPARE(Rules::cardCount(json(R"({"count": 0, "movies_count": 5})"), {"count", "movies_count"}), QVariant(0.0));
        // A null counts as absent, so the search moves on to the next key. The text "5" is
        // returned as text, not turned into a number.
        QCOMPARE(Rules::cardCount(json(R"({"count": null, "movies_count": "5"})"), {"count", "movies_count"}), QVariant(QStringLiteral("5")));
        // With none of the keys present the result is 0, not an invalid variant, so a card has a
        // number to show.
        QCOMPARE(Rules::cardCount(json(R"({})"), {"likes", "likes_count"}), QVariant(0));
    }

    // The sort goes through likes, views, watched and id, each from high to low, and a later key
    // matters only when the earlier ones tie. Each row lists "a" first and, but for one, expects
    // "b" first, so an unsorted list would fail.
    void exploreOrder_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("likes first") << R"([{"name": "a", "likes": 1}, {"name": "b", "likes": 5}])" << QStringList{"b", "a"};
        // As text "10" would sort below "9"; as numbers 10 beats 9, so "a" stays in front.
        QTest::newRow("likes as numeric text") << R"([{"name": "a", "likes": "10"}, {"name": "b", "likes": 9}])" << QStringList{"a", "b"};
        QTest::newRow("likes_count stands in") << R"([{"name": "a", "likes": 2}, {"name": "b", "likes_count": 3}])" << QStringList{"b", "a"};
        QTest::newRow("then views, either key") << R"([{"name": "a", "likes": 1, "views": 3}, {"name": "b", "likes": 1, "views_count": "4"}])"
                                                << QStringList{"b", "a"};
        // Neither map has likes or views. The missing values count as equal, so the comparison
        // reaches the watched count, 1 against 2.
        QTest::newRow("then watched, either key") << R"([{"name": "a", "watched_count": 1}, {"name": "b", "movies_watched": 2}])"
                                                  << QStringList{"b", "a"};
        // The likes 1 and 1.0 are a tie. The ids 3 and "10" are then compared as numbers; as text
        // "3" would come out larger and put "a" first.
        QTest::newRow("all equal: larger id first") << R"([{"name": "a", "id": 3, "likes": 1}, {"name": "b", "id": "10", "likes": 1.0}])"
                                                    << QStringList{"b", "a"};
        QTest::newRow("text that is no number counts 0") << R"([{"name": "a", "likes": "many"}, {"name": "b", "likes": 1}])"
                                                         << QStringList{"b", "a"};
    }
    void exploreOrder()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, expected);
        QCOMPARE(names(Rules::sortedForExplore(maps(list.toUtf8().constData()))), expected);
    }

    // A query without letters is no filter at all, and a query that finds nothing also gives the
    // whole list, so the screen does not go empty while someone types.
    void nameFilter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{"Space operas", "شب‌های زمستان", "Hidden gems"};
        QTest::newRow("blanks only") << "   " << QStringList{"Space operas", "شب‌های زمستان", "Hidden gems"};
        // The query is in lower case and the name starts with a capital, so matching must ignore
        // case.
        QTest::newRow("one match") << "hidden" << QStringList{"Hidden gems"};
        QTest::newRow("Persian") << "زمستان" << QStringList{"شب‌های زمستان"};
        QTest::newRow("no match shows all") << "qqqq" << QStringList{"Space operas", "شب‌های زمستان", "Hidden gems"};
    }
    void nameFilter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QList<QJsonObject> sorted = maps(R"([{"name": "Space operas"}, {"name": "شب‌های زمستان"}, {"name": "Hidden gems"}])");
        QCOMPARE(names(Rules::filteredByName(sorted, query)), expected);
        // The overload with prepared names must agree with the plain one. The prepared list is
        // built from the same sorted list and goes with it; after a new sort or a reload it has to
        // be built again.
        QCOMPARE(names(Rules::filteredByName(sorted, Rules::preparedNames(sorted), query)), expected);
    }

    // The names prepared once serve every keystroke: typing a query letter by letter, and
    // a word query that needs the names' words, gives what folding every name again gives.
    void preparedNamesOverKeystrokes()
    {
        // The last name is empty on purpose: preparing it and matching against it must work like
        // any other.
        const QList<QJsonObject> sorted = maps(R"([{"name": "Space operas of the 80s"}, {"name": "شب‌های زمستان"},
                                                   {"name": "Hidden gems"}, {"name": "گنج‌های پنهان سینما"}, {"name": ""}])");
        const QList<SmartSearch::PreparedText> prepared = Rules::preparedNames(sorted);
        // The first two queries give the words in another order than the names do, so a plain
        // substring search would miss them. In the third, "80" is just the start of "80s".
        for (const QString &query : {QStringLiteral("gems hidden"), QStringLiteral("سینما پنهان"), QStringLiteral("opera 80")}) {
            // Walks through each prefix, for example "g", "ge", "gem", "gems", then "gems " with
            // its trailing blank, up to the full 11 characters. The prepared names are made once
            // outside the loops and reused for each step.
            for (qsizetype n = 1; n <= query.size(); ++n)
                QCOMPARE(names(Rules::filteredByName(sorted, prepared, query.left(n))), names(Rules::filteredByName(sorted, query.left(n))));
        }
    }

    // Each element of "movies" keeps its cell; only maps that read as titles are titles.
    void titles()
    {
        const ServerConfig server(QStringLiteral("http://media.test"), QStringLiteral("nivra"));
        // Four elements: a proper title, a number, a text, and a map whose id and title have the
        // wrong types.
        const QJsonArray movies = QJsonDocument::fromJson(R"([{"id": 4, "title": "Four", "poster_url": "/p/4.jpg"}, 7, "x", {"id": "bad", "title": 5}])").array();
        const QList<Movie> list = Rules::titlesOf(movies, server);
        // The size stays 4 because the elements that are no maps become default titles. Dropping
        // them would shift the later ones, and a position in the result would no longer match the
        // position in "movies".
        QCOMPARE(list.size(), 4);
        QCOMPARE(list.at(0).id, qint64(4));
        QCOMPARE(list.at(0).posterUrl, QStringLiteral("http://media.test/p/4.jpg"));
        QCOMPARE(list.at(1), Movie{});
        QCOMPARE(list.at(2), Movie{});
        // This element is a map, so it is read as a title, but its id "bad" is no number and
        // becomes 0.
        QCOMPARE(list.at(3).id, qint64(0));
        // A value that is no array gives an empty list, not a list with one default title.
        QVERIFY(Rules::titlesOf(QJsonValue(QStringLiteral("none")), server).isEmpty());
    }

    // Covers load only over the web, whatever the variant of the path rule left.
    void imageUrls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("httpPrefix");
        QTest::addColumn<QString>("expected");
        // A path with a leading slash is joined to the host alone; one without it goes below the
        // server's folder, which is why "nivra" appears in the next row and not in this one.
        QTest::newRow("rooted") << "/images/playlist/1.jpg" << false << "http://media.test/images/playlist/1.jpg";
        QTest::newRow("relative") << "images/playlist/1.jpg" << false << "http://media.test/nivra/images/playlist/1.jpg";
        QTest::newRow("absolute") << "https://cdn.test/c.jpg" << true << "https://cdn.test/c.jpg";
        // The HttpPrefix test takes "httpfoo.jpg" for an absolute address because of its first
        // four letters, so no host is put in front. What is left has no web scheme, and the final
        // check turns it into an empty address.
        QTest::newRow("http prefix only") << "httpfoo.jpg" << true << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void imageUrls()
    {
        QFETCH(QString, path);
        QFETCH(bool, httpPrefix);
        QFETCH(QString, expected);
        const ServerConfig server(QStringLiteral("http://media.test"), QStringLiteral("nivra"));
        QCOMPARE(Rules::imageUrl(server, path, httpPrefix ? ServerConfig::AbsoluteTest::HttpPrefix : ServerConfig::AbsoluteTest::WebScheme),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestPlaylistRules)
#include "test_playlist_rules.moc"
