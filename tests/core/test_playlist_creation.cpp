// What creating and editing a playlist decide without a server: the new playlist's id in the
// answers of several server versions, which playlist the lookup takes for the new one, the titles
// a kind tab and an edit offer, and the sentences of partial failures.
#include "features/playlists/domain/playlist_creation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed text or a top-level array comes back as an empty object and raises no error, so a typo
// in a row's JSON acts like an answer with no keys, and a row that expects 0 would still pass.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Elements that are not objects become empty maps and are not skipped, so the list has as many
// entries as the array, in the same order.
QList<QJsonObject> maps(const char *text)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray(text)).array())
        out.append(v.toObject());
    return out;
}

Movie title(qint64 id, bool series)
{
    Movie m;
    m.id = id;
    m.isSeries = series;
    return m;
}

// Reduces titles to their ids in list order, so the comparisons below check order as well as
// membership.
QList<qint64> ids(const QList<Movie> &titles)
{
    QList<qint64> out;
    for (const Movie &m : titles)
        out.append(m.id);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Rename such a pair together, or the test loses its rows.
class TestPlaylistCreation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An expected 0 means that no usable id was found. Rows with two candidates check that an
    // unusable one does not end the search: in {"id": -4, "playlistId": 3} the -4 is passed over
    // and 3 is the result.
    void extractId_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<qint64>("id");
        QTest::newRow("id") << QStringLiteral("{\"id\": 9}") << qint64(9);
        QTest::newRow("playlist_id as text") << QStringLiteral("{\"playlist_id\": \"42\"}") << qint64(42);
        QTest::newRow("id 0, data.id") << QStringLiteral("{\"id\": 0, \"data\": {\"id\": 7}}") << qint64(7);
        QTest::newRow("data.id as text") << QStringLiteral("{\"data\": {\"id\": \"8\"}}") << qint64(8);
        QTest::newRow("playlist.id") << QStringLiteral("{\"playlist\": {\"id\": 5}}") << qint64(5);
        QTest::newRow("listId after a null id") << QStringLiteral("{\"id\": null, \"listId\": 11}") << qint64(11);
        QTest::newRow("negative, then camel case") << QStringLiteral("{\"id\": -4, \"playlistId\": 3}") << qint64(3);
        QTest::newRow("words") << QStringLiteral("{\"id\": \"abc\"}") << qint64(0);
        // A JSON true must not turn into id 1, which a loose conversion to a number would give.
        QTest::newRow("a flag") << QStringLiteral("{\"id\": true}") << qint64(0);
        QTest::newRow("nothing") << QStringLiteral("{\"message\": \"ok\"}") << qint64(0);
        // The 1 inside the list must not be taken for an id; "data" counts when it is a map.
        QTest::newRow("data not a map") << QStringLiteral("{\"data\": [1]}") << qint64(0);
    }
    void extractId()
    {
        QFETCH(QString, reply);
        QFETCH(qint64, id);
        QCOMPARE(PlaylistCreation::extractPlaylistId(json(reply.toUtf8().constData())), id);
    }

    // The lookup takes only a playlist of the name that was not owned before; an older one of the
    // same name never counts, and without the ids owned before only the answer's id does.
    void resolve_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("replyId");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("cover");
        // Against the owned ids {2, 31} used in resolve(), 2 has the right name but is old, "30"
        // is new with its id sent as text, and 31 fails on both name and age. That leaves 30 as
        // the one match for "A".
        const QString list = QStringLiteral("[{\"id\": 2, \"name\": \"A\", \"cover\": \"/old.jpg\"},"
                                            " {\"id\": \"30\", \"name\": \"A\", \"cover\": \"/new.jpg\"},"
                                            " {\"id\": 31, \"name\": \"B\"}]");
        QTest::newRow("new one wins over the answer") << list << true << qint64(99) << qint64(30) << QStringLiteral("/new.jpg");
        QTest::newRow("new one, no answer id") << list << true << qint64(0) << qint64(30) << QStringLiteral("/new.jpg");
        QTest::newRow("only the older one") << QStringLiteral("[{\"id\": 2, \"name\": \"A\"}]") << true << qint64(0) << qint64(0) << QStringLiteral("");
        QTest::newRow("only the older one, answer id") << QStringLiteral("[{\"id\": 2, \"name\": \"A\"}]") << true << qint64(40) << qint64(40) << QStringLiteral("");
        // Neither 30 nor 32 was owned before, so both qualify; the later entry wins and brings its
        // own cover.
        QTest::newRow("the last of two new ones") << QStringLiteral("[{\"id\": 30, \"name\": \"A\"}, {\"id\": 32, \"name\": \"A\", \"cover\": \"x\"}]")
                                                 << true << qint64(0) << qint64(32) << QStringLiteral("x");
        // The trailing blank makes "A " a different name from "A": names are compared exactly,
        // without trimming.
        QTest::newRow("name differs") << QStringLiteral("[{\"id\": 30, \"name\": \"A \"}]") << true << qint64(0) << qint64(0) << QStringLiteral("");
        // Unknown ids are not the same as an empty set. With an empty set both playlists named "A"
        // would look new, while here the list is ignored and the result stays 0.
        QTest::newRow("ids unknown") << list << false << qint64(0) << qint64(0) << QStringLiteral("");
        QTest::newRow("ids unknown, answer id") << list << false << qint64(12) << qint64(12) << QStringLiteral("");
    }
    void resolve()
    {
        QFETCH(QString, after);
        QFETCH(bool, known);
        QFETCH(qint64, replyId);
        QFETCH(qint64, id);
        QFETCH(QString, cover);
        const std::optional<QSet<qint64>> knownIds = known ? std::optional<QSet<qint64>>(QSet<qint64>{2, 31}) : std::nullopt;
        const PlaylistCreation::Created created
            = PlaylistCreation::resolveCreated(maps(after.toUtf8().constData()), knownIds, QStringLiteral("A"), replyId);
        QCOMPARE(created.id, id);
        QCOMPARE(created.cover, cover);
        // The expected flag is derived from the other columns. Each row whose playlist comes from
        // the list has a cover, which makes it true; for "ids unknown, answer id" the cover is
        // empty and 12 equals 12, so it is false. A new row for a list match should keep a cover
        // or an id that differs from the answer's.
        QCOMPARE(created.fromLookup, !cover.isEmpty() || (id > 0 && id != replyId));
    }

    // Kind 0 selects films and kind 1 series. Both filters and the edit offer keep the order of
    // the titles they were given.
    void kindsAndOffers()
    {
        const QList<Movie> found{title(1, false), title(2, true), title(3, false), title(4, true)};
        QCOMPARE(ids(PlaylistCreation::ofKind(found, 0)), QList<qint64>({1, 3}));
        QCOMPARE(ids(PlaylistCreation::ofKind(found, 1)), QList<qint64>({2, 4}));
        // 1 and 2 are in the playlist; 2 is marked for removal, so it is offered again.
        QCOMPARE(ids(PlaylistCreation::offeredForEdit(found, {1, 2}, {2})), QList<qint64>({2, 3, 4}));
        QCOMPARE(ids(PlaylistCreation::offeredForEdit(found, {}, {})), QList<qint64>({1, 2, 3, 4}));
    }

    // There are three cases: no failure gives an empty text, some failures give a sentence with
    // the count in Persian digits, and a failure of all titles (3 of 3) gives a sentence of its
    // own without a count.
    void failureTexts()
    {
        QCOMPARE(PlaylistCreation::addFailureText(0, 3), QString());
        QCOMPARE(PlaylistCreation::addFailureText(2, 12), QStringLiteral("پلی‌لیست ساخته شد، اما ۲ مورد افزوده نشد"));
        QCOMPARE(PlaylistCreation::addFailureText(3, 3),
                 QStringLiteral("پلی‌لیست ساخته شد اما به دلیل مشکل اینترنت، افزودنِ آیتم‌ها انجام نشد"));
        QCOMPARE(PlaylistCreation::saveFailureText(13), QStringLiteral("۱۳ مورد ذخیره نشد"));
    }
};

// Builds a main() with a core application and no GUI. The moc include after it is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPlaylistCreation)
#include "test_playlist_creation.moc"
