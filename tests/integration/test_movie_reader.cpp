// Title records read through Movie::fromJson must equal those of the former reader, field by
// field and in which maps are refused: the server's own home answer, and maps with odd values.

#include "data/api/api_service.h"
#include "movie_reference_reader.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>
#include <optional>

using nivra::test::DevServerFixture;
using nivra::test::jsonObject;

namespace {

// Both readers get this same server, so a difference can't come from how media paths are
// completed. It is also used for the dev server's maps, whatever origin they were fetched from.
const ServerConfig kServer(QStringLiteral("https://media.example"), QStringLiteral("nivra"));

// What one reader made of a map: either a movie, or no movie and the key it was refused for.
struct Outcome
{
    std::optional<Movie> movie;
    QString refusedKey; // set when the map was refused
};

// Turns a refusal into a value, so that two readers can be compared even when both throw. An
// exception of another type is not caught here and ends the test as a failure.
Outcome read(const std::function<Movie()> &reader)
{
    try {
        return {reader(), {}};
    } catch (const MovieFormatError &e) {
        return {std::nullopt, e.key()};
    }
}

// Names the first field that differs, so a failure says where to look.
QString firstDifference(const Movie &a, const Movie &b)
{
    const QJsonObject ja = a.toJson();
    const QJsonObject jb = b.toJson();
    // Walks the keys of the first movie. A key that the second lacks reads as undefined there and
    // so counts as a difference.
    for (auto it = ja.begin(); it != ja.end(); ++it) {
        if (jb.value(it.key()) != it.value())
            return it.key();
    }
// Compares the members directly, in case two movies differ but give the same JSON. The macro
// returns from the function it is used in and takes the reported name from the member itself.
#define NIVRA_FIELD(f) \
    if (!(a.f == b.f)) \
        return QStringLiteral(#f);
    NIVRA_FIELD(summary)
    NIVRA_FIELD(year)
    NIVRA_FIELD(isTrending)
    NIVRA_FIELD(isNewRelease)
    NIVRA_FIELD(persianTitle)
    NIVRA_FIELD(originalTitle)
    NIVRA_FIELD(viewsCount)
    NIVRA_FIELD(cwQuality)
#undef NIVRA_FIELD
    return a == b ? QString() : QStringLiteral("(another field)");
}

// The checks in here return from this helper alone, so a caller that goes on afterwards must look
// at currentTestFailed() itself.
void compareReaders(const QJsonObject &map)
{
    const Outcome now = read([&] { return Movie::fromJson(map, kServer); });
    const Outcome before = read([&] { return reference_reader::fromJson(map, kServer); });
    const QByteArray text = QJsonDocument(map).toJson(QJsonDocument::Compact);
    // The whole map is the failure message, as the home answer holds many maps and the key alone
    // would not tell which one differs.
    QVERIFY2(now.refusedKey == before.refusedKey, text.constData());
    // Must come before the comparison below: once both are known to have a movie or both to have
    // none, testing the first is enough to dereference the second.
    QCOMPARE(now.movie.has_value(), before.movie.has_value());
    if (now.movie) {
        QVERIFY2(*now.movie == *before.movie,
                 qPrintable(firstDifference(*now.movie, *before.movie) + QLatin1String(" in ") + QString::fromUtf8(text)));
    }
}

// JSON written with single quotes, to keep the table readable.
QByteArray J(const char *text)
{
    // Each single quote is replaced, so a text in the table can't contain an apostrophe. Rows
    // written with double quotes pass unchanged.
    return QByteArray(text).replace('\'', '"');
}


} // namespace

class TestMovieReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void serverHomeAnswer()
    {
        devserver::DevServer::Options options;
        // A large catalogue, so that the answer has enough maps to reach the minimum checked at
        // the end.
        options.titles = 400;
        DevServerFixture fx(options);
        ApiService api({ServerConfig(fx.origin(), QStringLiteral("nivra")), nullptr, {}});
        const QJsonObject answer = QCoro::waitFor(api.homePreload());
        int maps = 0;
        for (auto it = answer.begin(); it != answer.end(); ++it) {
            // The titles are taken from the lists at the top level of the answer; other values,
            // and list entries that are not objects, are passed over.
            if (!it.value().isArray())
                continue;
            const QJsonArray list = it.value().toArray();
            for (const QJsonValue &e : list) {
                if (!e.isObject())
                    continue;
                compareReaders(e.toObject());
                // Stops at the first map that differs instead of reporting the same fault for
                // hundreds of others.
                if (QTest::currentTestFailed())
                    return;
                ++maps;
            }
        }
        // Without a minimum the test would pass on an answer with no lists at all, having compared
        // nothing.
        QVERIFY2(maps >= 200, qPrintable(QString::number(maps)));
    }

    void oddValues_data()
    {
        // The rows hold no expected result. The reference reader supplies it, so a new odd value
        // needs just its JSON.
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << J("{}");
        QTest::newRow("nulls everywhere")
            << J("{'id':null,'title':null,'cast':null,'genres':null,'country':null,'year':null,"
                          "'views_count':null,'episodes':null,'quality':null,'is_series':null}");
        // Covers text with spaces around the number, text that is no number and a fraction given
        // for an id.
        QTest::newRow("numbers as text")
            << J("{'id':3,'duration':' 95 ','views_count':'1200','total_episodes':'12',"
                          "'position':'x','episode_id':'7.5','rating':'8.1','progress':'50','is_series':'1'}");
        QTest::newRow("numbers where texts are lenient")
            << J("{'id':4,'imdb_score':7.5,'rotten_score':90,'year':2021,'persian_title':12,"
                          "'ai_score':true,'summary':[1,'a'],'episode_title':{'a':1}}");
        // The cast text mixes Latin and Persian commas and has empty pieces, while the genres list
        // mixes types, so splitting and filtering must both agree.
        QTest::newRow("lists in every shape")
            << J("{'id':5,'cast':'a, b ،c,, ','genres':['x',1,true,null,'',[2]],"
                          "'moods':'','subtitle_languages':3,'airing_days':['sat','sun']}");
        // Each key holds another kind of value: a blank text, a list of blanks, a list with a
        // number in it and a plain text. Trying them in another order could give another country.
        QTest::newRow("country fallbacks")
            << J("{'id':6,'country':'  ','production_country':[' ',''],'origin_country':['IR',1],'countries':'x'}");
        QTest::newRow("country list only") << J("{'id':6,'countries':['FR','DE']}");
        QTest::newRow("country blank text") << J("{'id':6,'country':'   '}");
        QTest::newRow("country wrong type") << J("{'id':6,'country':5}");
        QTest::newRow("id not integral") << J("{'id':1.5}");
        QTest::newRow("id as text") << J("{'id':'1'}");
        QTest::newRow("title wrong type") << J("{'id':1,'title':5}");
        // A JSON object does not keep the order in which its keys were written, so the key named
        // depends on the order of the reader's own checks.
        QTest::newRow("two wrong keys: the first is named") << J("{'id':1,'director':1,'title':[]}");
        QTest::newRow("optional text wrong type") << J("{'id':1,'awards':false}");
        QTest::newRow("flags") << J("{'id':1,'is_series':1.0,'is_trending':true,'is_new_release':2,'is_airing':'1'}");
        QTest::newRow("media paths")
            << J("{'id':1,'poster_url':'/p.jpg','backdrop_url':'b.jpg','video_url':'https://x/v.mp4','subtitle_url':''}");
        QTest::newRow("episodes") << J("{'id':1,'episodes':[{'id':1},2,'x',{'id':2,'title':'b'}]}");
        QTest::newRow("episodes not a list") << J("{'id':1,'episodes':{'id':1}}");
        QTest::newRow("unknown and near keys")
            << J("{'id':1,'Title':'x','title ':'y','cast_':['z'],'extra':[1,2],'yearx':3}");
        QTest::newRow("non-finite looking numbers") << J("{'id':1,'rating':1e308,'duration':1e300,'progress':-0.0}");
        // The id is 2^53 + 1, which a double can't hold exactly, and the view count is above the
        // largest 64-bit integer, 9223372036854775807.
        QTest::newRow("big integers") << J("{'id':9007199254740993,'views_count':'99999999999999999999'}");
        QTest::newRow("Persian texts")
            << J("{\"id\":1,\"title\":\"\xD9\x81\xDB\x8C\xD9\x84\xD9\x85\",\"cast\":\"\xD8\xA7\xD9\x84\xD9\x81\xD8\x8C\xD8\xA8\"}");
    }

    void oddValues()
    {
        QFETCH(QByteArray, json);
        const QJsonObject map = jsonObject(json);
        // A row with a typing mistake could be read as an empty map, on which both readers agree
        // for no good reason. An empty map is therefore accepted for the "{}" row alone.
        QVERIFY(!map.isEmpty() || json == "{}");
        compareReaders(map);
    }
};

QTEST_GUILESS_MAIN(TestMovieReader)
#include "test_movie_reader.moc"
