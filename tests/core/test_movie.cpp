/*
 * Feeds small JSON objects to Movie::fromJson and checks the record directly or through what
 * toJson writes back. Most cases are table rows: a _data slot lists JSON text and the expected
 * result, and the slot of the same name runs once per row. The rules fall into lenient keys, which
 * turn odd values into a default, and strict keys, which throw MovieFormatError. The round-trip
 * tests then tie reader and writer together, since a record written to a cache has to read back
 * the same. The last tests cover values computed from a record: its year, its links and its
 * runtime text.
 */
#include "data/api/server_config.h"
#include "data/models/movie.h"
#include "json_text.h"
#include "test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using nivra::test::jsonObject;

namespace {

// The two parts give two bases for media paths: "/img/p.jpg" goes straight on the host, while
// "uploads/p.jpg" goes under the host plus "/nivra/". The expected URLs in the poster and video
// rows depend on both values.
const ServerConfig kServer(QStringLiteral("https://media.example"), QStringLiteral("nivra"));

} // namespace

class TestMovie : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Absent keys end in two different states: cast, episodes and airingDays are empty lists,
    // while genres, country and totalEpisodes have no value at all. Code that reads the optional
    // ones has to test for a value first.
    void onlyId()
    {
        const Movie m = Movie::fromJson(jsonObject(J({"id": 7})), kServer);
        QCOMPARE(m.id, 7);
        QVERIFY(m.title.isEmpty());
        QVERIFY(m.description.isEmpty());
        QCOMPARE(m.rating, 0.0);
        QCOMPARE(m.duration, 0);
        QVERIFY(m.cast.isEmpty());
        QVERIFY(!m.genres.has_value());
        QVERIFY(!m.isSeries);
        QVERIFY(m.episodes.isEmpty());
        QVERIFY(!m.country.has_value());
        QVERIFY(!m.totalEpisodes.has_value());
        QVERIFY(m.airingDays.isEmpty());
    }

    // Each row: one key's JSON value and what the record holds for it (as the JSON of toJson's
    // value, or of a probe for fields toJson leaves out).
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("expected");

        // Whole numbers are accepted as text, blanks around them included, but the entire text
        // must be a number: "95 min" gives 0, not 95. A fraction such as 95.5 also gives 0 and is
        // not cut to 95.
        QTest::newRow("duration text") << J({"duration": "95"}) << "duration" << QByteArray("95");
        QTest::newRow("duration text padded") << J({"duration": " 95 "}) << "duration" << QByteArray("95");
        QTest::newRow("duration fractional") << J({"duration": 95.5}) << "duration" << QByteArray("0");
        QTest::newRow("duration junk") << J({"duration": "95 min"}) << "duration" << QByteArray("0");
        QTest::newRow("duration flag") << J({"duration": true}) << "duration" << QByteArray("0");
        // Rating and progress differ from duration: they take JSON numbers, and text such as "7.5"
        // falls back to 0.
        QTest::newRow("rating text") << J({"rating": "7.5"}) << "rating" << QByteArray("0");
        QTest::newRow("rating number") << J({"rating": 7.5}) << "rating" << QByteArray("7.5");
        QTest::newRow("progress text") << J({"progress": "40"}) << "progress" << QByteArray("0");
        // The series flag is true for the number 1 and for true; the text "1" and the number 2
        // both read as false.
        QTest::newRow("series text 1") << J({"is_series": "1"}) << "is_series" << QByteArray("false");
        QTest::newRow("series number 1") << J({"is_series": 1}) << "is_series" << QByteArray("true");
        QTest::newRow("series true") << J({"is_series": true}) << "is_series" << QByteArray("true");
        QTest::newRow("series number 2") << J({"is_series": 2}) << "is_series" << QByteArray("false");
        // Text is split at the Latin comma and at the Arabic comma U+060C, and each part is
        // trimmed. A JSON list is treated differently: empty and null elements go, but " B " keeps
        // its blanks.
        QTest::newRow("cast text") << J({"cast": " Ali Karimi , Sara\u060c  Reza "}) << "cast"
                                   << J(["Ali Karimi","Sara","Reza"]);
        QTest::newRow("cast list drops empty") << J({"cast": ["A", "", null, " B "]}) << "cast"
                                               << J(["A"," B "]);
        QTest::newRow("cast number") << J({"cast": 5}) << "cast" << QByteArray("[]");
        // Null leaves genres without a value, while empty text or an object gives a list that is
        // present but empty. The two must stay apart, because toJson writes null for one and []
        // for the other.
        QTest::newRow("genres null") << J({"genres": null}) << "genres" << QByteArray("null");
        QTest::newRow("genres empty text") << J({"genres": ""}) << "genres" << QByteArray("[]");
        QTest::newRow("genres object") << J({"genres": {"a": 1}}) << "genres" << QByteArray("[]");
        QTest::newRow("airing days text") << J({"airing_days": "sat,mon"}) << "airing_days"
                                          << J(["sat","mon"]);
        // An empty country gives way to the other country keys, whose lists are joined with a
        // comma and a blank.
        QTest::newRow("country from production list")
            << J({"country": "", "production_country": ["Iran", "France"]}) << "country"
            << J("Iran, France");
        QTest::newRow("country trimmed") << J({"country": "  Iran "}) << "country" << J("Iran");
        // Trimming applies when something is left afterwards: "  Iran " becomes "Iran", but two
        // blanks stay two blanks and do not fall through to another key as "" does. Inside a list,
        // blank elements are skipped and the others are joined untrimmed.
        QTest::newRow("country blank kept") << J({"country": "  "}) << "country" << J("  ");
        QTest::newRow("country from countries") << J({"countries": ["", " ", "Japan"]}) << "country"
                                                << J("Japan");
        QTest::newRow("country list elements untrimmed")
            << J({"origin_country": [" Iran", 12]}) << "country" << J(" Iran, 12");
        // The score is held as text, so a number or a flag is converted: 8 becomes "8" without a
        // decimal part, and false becomes "false".
        QTest::newRow("imdb number") << J({"imdb_score": 8}) << "imdb_score" << J("8");
        QTest::newRow("imdb decimal") << J({"imdb_score": 8.4}) << "imdb_score" << J("8.4");
        QTest::newRow("imdb flag") << J({"imdb_score": false}) << "imdb_score" << J("false");
        QTest::newRow("total episodes text") << J({"total_episodes": "12"}) << "total_episodes"
                                             << QByteArray("12");
        QTest::newRow("total episodes junk") << J({"total_episodes": "x"}) << "total_episodes"
                                             << QByteArray("null");
        QTest::newRow("episode id text") << J({"episode_id": "31"}) << "episode_id" << QByteArray("31");
        // Text integers a JSON number cannot carry exactly are refused on the first read.
        QTest::newRow("duration text beyond 2^53") << J({"duration": "2519739769355996728"}) << "duration" << QByteArray("0");
        // This is 2^53 - 1, which a double holds exactly, so it is kept. Larger magnitudes read
        // like junk: 0 for duration, and null for episode_id, which is optional.
        QTest::newRow("duration text just below 2^53") << J({"duration": "9007199254740991"}) << "duration"
                                                       << QByteArray("9007199254740991");
        QTest::newRow("episode id text beyond 2^53") << J({"episode_id": "-9007199254740993"}) << "episode_id" << QByteArray("null");
        QTest::newRow("episodes skip non-objects") << J({"episodes": [{"id": 1}, 2, "x", {"id": 3}]})
                                                   << "episodes" << J([{"id":1},{"id":3}]);
        QTest::newRow("episodes object") << J({"episodes": {"id": 1}}) << "episodes" << QByteArray("[]");
        QTest::newRow("poster rooted") << J({"poster_url": "/img/p.jpg"}) << "poster_url"
                                       << J("https://media.example/img/p.jpg");
        QTest::newRow("poster relative") << J({"poster_url": "uploads/p.jpg"}) << "poster_url"
                                         << J("https://media.example/nivra/uploads/p.jpg");
        QTest::newRow("poster absolute") << J({"poster_url": "http://cdn.example/p.jpg"}) << "poster_url"
                                         << J("http://cdn.example/p.jpg");
        // An empty path stays empty instead of being joined to the server address, so a missing
        // poster does not turn into a URL.
        QTest::newRow("poster empty") << J({"poster_url": ""}) << "poster_url" << J("");
        QTest::newRow("video rooted") << J({"video_url": "/v/a.mp4"}) << "video_url"
                                      << J("https://media.example/v/a.mp4");
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QByteArray, expected);
        // The field is looked at through toJson, so each row checks the reader and the writer
        // together.
        const QJsonObject written = Movie::fromJson(jsonObject(json), kServer).toJson();
        // A missing key and a null value are different things, so rows that expect null need the
        // key to be there. On failure the message names the field.
        QVERIFY2(written.contains(field), qPrintable(field));
        // QJsonDocument parses an object or an array at the top level, so a bare value such as 95
        // or null is wrapped in a one-element array and taken out again.
        const QJsonValue want = QJsonDocument::fromJson("[" + expected + "]").array().at(0);
        QCOMPARE(written.value(field), want);
    }

    // Whatever the reader accepts comes back the same from the cache: written, read again,
    // written again.
    void cacheRoundTripIsStable_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The first duration is larger than 2^53 and the episode id does not even fit 64 bits. If
        // the first read kept such a value, toJson would round it to a double and the second read
        // could give another number.
        QTest::newRow("integers as text") << J({"id": 7, "duration": "2519739769355996728", "views_count": "9007199254740991",
                                                "position": " 12 ", "episode_id": "99999999999999999999"});
        QTest::newRow("integers as numbers") << J({"id": 7, "duration": 1e300, "views_count": 9007199254740993, "total_episodes": -0.0});
    }
    void cacheRoundTripIsStable()
    {
        QFETCH(QByteArray, json);
        const QJsonObject once = Movie::fromJson(jsonObject(json), kServer).toJson();
        const QJsonObject twice = Movie::fromJson(once, kServer).toJson();
        // The first written form is the reference, not the source JSON, because the first read may
        // already replace a value with its default.
        QCOMPARE(twice, once);
    }

    void strictKeysFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The record's own id is strict, unlike episode_id, which accepts "31". A wrong type here
        // refuses the whole record instead of giving 0.
        QTest::newRow("id as text") << J({"id": "12"});
        QTest::newRow("id fractional") << J({"id": 12.5});
        QTest::newRow("id flag") << J({"id": true});
        QTest::newRow("title number") << J({"id": 1, "title": 5});
        QTest::newRow("genre list") << J({"id": 1, "genre": ["a"]});
        QTest::newRow("poster object") << J({"id": 1, "poster_url": {}});
        QTest::newRow("airing time number") << J({"id": 1, "airing_time": 20});
        QTest::newRow("language number") << J({"id": 1, "language": 3});
        QTest::newRow("quality flag") << J({"id": 1, "quality": true});
        // A bare number under country throws, though a number inside an origin_country list is
        // joined as text. An empty list under country throws as well, while an empty string is
        // accepted.
        QTest::newRow("country number") << J({"id": 1, "country": 98});
        QTest::newRow("country empty list") << J({"id": 1, "country": []});
    }

    void strictKeysFail()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(MovieFormatError, Movie::fromJson(jsonObject(json), kServer));
    }

    void nullsAreAbsent()
    {
        // Null counts as a missing key even for the strict ones, so nothing throws: id becomes 0,
        // and the optional fields have no value.
        const Movie m = Movie::fromJson(
            jsonObject(J({"id": null, "title": null, "language": null, "country": null, "quality": null})), kServer);
        QCOMPARE(m.id, 0);
        QVERIFY(m.title.isEmpty());
        QVERIFY(!m.language);
        QVERIFY(!m.country);
        QVERIFY(!m.quality);
    }

    void qualityFeedsBothFields()
    {
        const Movie m = Movie::fromJson(jsonObject(J({"id": 1, "quality": "1080p"})), kServer);
        QCOMPARE(m.quality, QStringLiteral("1080p"));
        QCOMPARE(m.cwQuality, QStringLiteral("1080p"));
    }

    void roundTripFixture()
    {
        QFile f(nivra::test::fixturePath(QStringLiteral("movie_full.json")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject source = QJsonDocument::fromJson(f.readAll()).object();
        QVERIFY(!source.isEmpty());
        const Movie first = Movie::fromJson(source, kServer);
        QCOMPARE(first.title, QStringLiteral("شب‌های روشن"));
        QCOMPARE(first.country, QStringLiteral("Iran, France"));
        QCOMPARE(first.summary, QStringLiteral("خلاصه"));
        QCOMPARE(first.viewsCount, 1200);
        QVERIFY(first.isTrending);

        const QJsonObject written = first.toJson();
        // The count pins the set of written keys, so adding a key to toJson or removing one means
        // changing this number too.
        QCOMPARE(written.size(), 43);
        for (const char *left : {"summary", "is_trending", "is_new_release"})
            QVERIFY2(!written.contains(QLatin1String(left)), left);
        // Searching a title read back from a cache needs its other names, year and views.
        for (const char *kept : {"year", "persian_title", "original_title", "views_count"})
            QVERIFY2(written.contains(QLatin1String(kept)), kept);

        const Movie second = Movie::fromJson(written, kServer);
        // What toJson leaves out comes back absent, false or 0; the rest is unchanged.
        Movie expected = first;
        // The expected record is the first one with the unwritten fields set back to their
        // defaults. cwQuality takes the value of quality, because the second read fills both from
        // the one quality key.
        expected.summary.reset();
        expected.isTrending = false;
        expected.isNewRelease = false;
        expected.cwQuality = first.quality;
        QCOMPARE(second, expected);
        // Absolute media URLs survive a second pass unchanged.
        QCOMPARE(second.posterUrl, QStringLiteral("https://media.example/nivra/uploads/posters/12.jpg"));
        QCOMPARE(second.toJson(), written);
    }

    void displayYear_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("year");
        // The year key wins unless it is empty; otherwise the first four characters of the release
        // date are used. "01" is too short for that and gives an empty text.
        QTest::newRow("year wins") << J({"year": "1999", "release_date": "2001-01-01"}) << "1999";
        QTest::newRow("from release date") << J({"release_date": "2001-05-02"}) << "2001";
        QTest::newRow("short release date") << J({"release_date": "01"}) << "";
        QTest::newRow("empty year falls back") << J({"year": "", "release_date": "2003"}) << "2003";
        QTest::newRow("numeric year") << J({"year": 2010}) << "2010";
    }

    void displayYear()
    {
        QFETCH(QByteArray, json);
        QTEST(Movie::fromJson(jsonObject(json), kServer).displayYear(), "year");
    }

    void hasLinks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("links");
        QTest::newRow("nothing") << J({"id": 1}) << false;
        QTest::newRow("video") << J({"video_url": "v.mp4"}) << true;
        // An announced episode count is enough without a video or an episode list, but a count of
        // 0 is not.
        QTest::newRow("series with one announced episode") << J({"is_series": 1, "total_episodes": 1}) << true;
        QTest::newRow("zero episodes") << J({"total_episodes": 0}) << false;
        QTest::newRow("episode list") << J({"episodes": [{"id": 4}]}) << true;
    }

    void hasLinks()
    {
        QFETCH(QByteArray, json);
        QTEST(Movie::fromJson(jsonObject(json), kServer).hasLinks(), "links");
    }

    void runtime_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        // Hours and minutes are split at 60: 135 gives 2 hours and 15 minutes, and 120 leaves out
        // the minutes part. Zero still shows as 0 minutes, and the digits are Persian.
        QTest::newRow("0") << 0 << "۰ دقیقه";
        QTest::newRow("45") << 45 << "۴۵ دقیقه";
        QTest::newRow("120") << 120 << "۲ ساعت";
        QTest::newRow("135") << 135 << "۲ ساعت و ۱۵ دقیقه";
    }

    void runtime()
    {
        QFETCH(int, minutes);
        Movie m;
        m.duration = minutes;
        QTEST(m.formattedRuntime(), "text");
    }
};

// The tests need an event loop at most, not a GUI, so this main sets up a core application. The
// moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMovie)
#include "test_movie.moc"
