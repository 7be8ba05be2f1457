// What the title player is handed and what it opens: the route argument, the first step of the
// source choice, the playable links of an answer and the link remembered for a title.
#include "data/stores/local_watch_stores.h"
#include "features/player/domain/player_route.h"
#include "features/player/domain/player_source.h"
#include "foundation/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace {

const ServerConfig kServer(QStringLiteral("http://media.test"), QStringLiteral("nivra"));

// A record with a title and a subtitle already set, so a test can tell a kept value from a cleared
// one. Id 0 stands for a title the server cannot be asked about.
Movie movie(qint64 id, const QString &url, bool series = false)
{
    Movie m;
    m.id = id;
    m.title = QStringLiteral("عنوان");
    m.videoUrl = url;
    m.subtitleUrl = QStringLiteral("https://cdn.test/own.vtt");
    m.isSeries = series;
    return m;
}

// Text that does not parse gives an empty object and no error, so a typo in a literal looks like
// an answer without links.
QJsonObject answer(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The tests follow a title from the route to the link: PlayerRouteReader turns the argument into a
// config, firstStep picks the way to a source, playableLinks and chooseLink deal with a server
// answer, and withSource puts the chosen URLs into the record. The remembered link needs a
// LocalLinkPreference; the steps called as static functions do without one.
class TestPlayerSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- the route argument ----

    void routeArgument()
    {
        const PlayerRouteReader reader(kServer);
        const Movie m = movie(7, QStringLiteral("https://cdn.test/a.mp4"));
        // The argument may be a bare movie instead of a map. Every other field then keeps its
        // default.
        const PlayerRouteConfig alone = reader.read(QVariant::fromValue(m));
        // A failed QVERIFY leaves the function, so the optional is not read while empty in the
        // next line.
        QVERIFY(alone.movie);
        QCOMPARE(alone.movie->id, 7);
        QVERIFY(!alone.userSelectedLink);
        QVERIFY(!alone.offline);

        // Numbers from QML arrive as doubles; a wrong type reads as absent.
        const QVariantMap map{{QStringLiteral("movie"), QVariant::fromValue(m)},
                              {QStringLiteral("episode_id"), 908.0},
                              {QStringLiteral("quality"), QStringLiteral("1080p")},
                              {QStringLiteral("start_position"), qint64(125000)},
                              {QStringLiteral("season_number"), 2},
                              {QStringLiteral("episode_number"), QStringLiteral("3")},
                              {QStringLiteral("episode_title"), QStringLiteral("قسمت سوم")},
                              {QStringLiteral("user_selected_link"), true},
                              {QStringLiteral("offline"), QStringLiteral("yes")},
                              {QStringLiteral("offline_series_id"), 44},
                              {QStringLiteral("offline_series_title"), QStringLiteral("سریال")},
                              {QStringLiteral("offline_row_title"), QStringLiteral("ردیف")},
                              {QStringLiteral("offline_ask_resume"), true}};
        // The map mixes right and wrong types on purpose. One unusable entry must not spoil the
        // others, so good and bad fields are checked from the same result.
        const PlayerRouteConfig c = reader.read(map);
        QCOMPARE(c.movie->id, 7);
        // The route carries 908.0, a double without a fraction, which is accepted as an integer.
        QCOMPARE(c.episodeId, std::optional<qint64>(908));
        QCOMPARE(c.quality, std::optional<QString>(QStringLiteral("1080p")));
        QCOMPARE(c.startPositionMs, std::optional<qint64>(125000));
        QCOMPARE(c.seasonNumber, std::optional<qint64>(2));
        // The number came as the text "3". It is not parsed, unlike in PlayerRules::statusInt,
        // which does read numbers from text.
        QVERIFY(!c.episodeNumber);
        QCOMPARE(c.episodeTitle, std::optional<QString>(QStringLiteral("قسمت سوم")));
        QVERIFY(c.userSelectedLink);
        // The entry holds the text "yes". QVariant would convert that to true, so the reader must
        // check the type and not rely on conversion.
        QVERIFY(!c.offline);
        QCOMPARE(c.offlineSeriesId, 44);
        QCOMPARE(c.offlineSeriesTitle, QStringLiteral("سریال"));
        QCOMPARE(c.offlineRowTitle, QStringLiteral("ردیف"));
        QVERIFY(c.offlineAskResume);

        // The record's JSON map is read too; no movie at all leaves the screen without one.
        const PlayerRouteConfig fromJson =
            reader.read(QVariantMap{{QStringLiteral("movie"), QVariantMap{{QStringLiteral("id"), 9}, {QStringLiteral("title"), QStringLiteral("x")}}}});
        QVERIFY(fromJson.movie);
        // Here the movie is a map of plain values inside the route map, so the reader builds the
        // record itself instead of taking a finished one.
        QCOMPARE(fromJson.movie->id, 9);
        QVERIFY(!reader.read(QVariantMap{}).movie);
    }

    void routeNumbersBeyond64BitsAreAbsent()
    {
        // Three of the doubles lie outside the 64-bit range: 1e19, its negative, and 2 to the
        // power of 63, which is just one past the maximum. The fourth is an ordinary whole number
        // for comparison.
        const QVariantMap map{{QStringLiteral("episode_id"), 1e19},
                              {QStringLiteral("start_position"), -1e19},
                              {QStringLiteral("season_number"), 9.2233720368547758e18},
                              {QStringLiteral("episode_number"), 4.0}};
        // The expected warnings have to be registered before read() runs. A warning that does not
        // come makes the test fail, so each bad key must be reported by name and not dropped
        // silently.
        for (const char *key : {"episode_id", "start_position", "season_number"})
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignoring \"%1\"").arg(QLatin1String(key))));
        const PlayerRouteConfig c = PlayerRouteReader(kServer).read(map);
        QVERIFY(!c.episodeId);
        QVERIFY(!c.startPositionMs);
        QVERIFY(!c.seasonNumber);
        // A bad number costs only its own field; the valid 4.0 beside it is still read.
        QCOMPARE(c.episodeNumber, std::optional<qint64>(4));
    }

    void routeMovieJsonUsesTheGivenServer()
    {
        // The argument as a JSON object, its movie as JSON with a server path.
        const QJsonObject argument{{QStringLiteral("movie"), QJsonObject{{QStringLiteral("id"), 9},
                                                                          {QStringLiteral("title"), QStringLiteral("x")},
                                                                          {QStringLiteral("poster_url"), QStringLiteral("/img/p.jpg")}}},
                                   {QStringLiteral("offline"), true}};
        // The JSON object reaches read() wrapped in a QVariant of its own type, not as a
        // QVariantMap, so the reader has to handle that form as well.
        const PlayerRouteConfig c = PlayerRouteReader(kServer).read(argument);
        QVERIFY(c.movie);
        QCOMPARE(c.movie->posterUrl, QStringLiteral("http://media.test/img/p.jpg"));
        QVERIFY(c.offline);
        // A record whose id has the wrong type is no movie.
        const QVariantMap bad{{QStringLiteral("movie"), QVariantMap{{QStringLiteral("id"), QStringLiteral("nine")}}}};
        // An id that cannot be read drops the whole movie instead of leaving one with id 0.
        QVERIFY(!PlayerRouteReader(kServer).read(bad).movie);
        // Neither a map nor a movie.
        QVERIFY(!PlayerRouteReader(kServer).read(QStringLiteral("/player")).movie);
    }

    // ---- the source ----

    void firstStep_data()
    {
        QTest::addColumn<bool>("hasMovie");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<PlayerSource::Step>("step");
        const QString url = QStringLiteral("https://cdn.test/a.mp4");
        // The URL is filled in, yet the absent movie decides first.
        QTest::newRow("no movie") << false << qint64(0) << url << false << false << false << PlayerSource::Step::NoMovie;
        // Without a URL the links must be fetched, and the episode id selects which kind. The
        // chosen flag is set here but has no effect, since there is no link it could refer to.
        QTest::newRow("episode without URL") << true << qint64(4) << QString() << true << false << true << PlayerSource::Step::EpisodeLinks;
        QTest::newRow("movie without URL") << true << qint64(4) << QString() << false << false << false << PlayerSource::Step::MovieLinks;
        // Neither a URL to play nor an id to ask the server with, so this ends the search.
        QTest::newRow("no URL, no id") << true << qint64(0) << QString() << false << false << false << PlayerSource::Step::NoLink;
        // Offline comes before the chosen link: both flags are set, and the downloaded file wins.
        QTest::newRow("downloaded file") << true << qint64(4) << QStringLiteral("/d/a.mp4") << true << true << true << PlayerSource::Step::OfflineFile;
        QTest::newRow("chosen link") << true << qint64(4) << url << false << false << true << PlayerSource::Step::ChosenLink;
        // With no flag set a handed URL is not final, as a remembered link may take its place. For
        // an episode, as in this row, rememberedMovieUrl gives none and the handed URL plays.
        QTest::newRow("handed URL") << true << qint64(4) << url << true << false << false << PlayerSource::Step::RememberedLink;
    }
    void firstStep()
    {
        QFETCH(bool, hasMovie);
        QFETCH(qint64, id);
        QFETCH(QString, url);
        QFETCH(bool, episode);
        QFETCH(bool, offline);
        QFETCH(bool, chosen);
        QFETCH(PlayerSource::Step, step);
        Movie m = movie(id, url);
        // Only the presence of an episode id matters to the first step; 12 is an arbitrary number.
        const std::optional<qint64> ep = episode ? std::optional<qint64>(12) : std::nullopt;
        QCOMPARE(PlayerSource::firstStep(hasMovie, m, ep, offline, chosen), step);
    }

    void playableLinks()
    {
        const QJsonObject a = answer("{\"links\":[{\"url\":\"https://cdn.test/dl.mp4\",\"type\":\"download\"},"
            "{\"url\":\"  \",\"quality\":\"480p\"}, \"text\", {\"url\":\"https://cdn.test/w.mp4\",\"type\":\"WATCH\",\"quality\":\"720p\"},"
            "{\"url\":\"/v/b.mp4\",\"quality\":\"1080p\"}, {\"url\":\"https://cdn.test/c.mp4\",\"type\":\"Download\"}]}");
        // Two of the six entries survive, in their original order. Download links go whatever
        // their case, as do the blank URL and the entry that is plain text. The type WATCH stays,
        // and so does the link without a type.
        const QList<QJsonObject> links = PlayerSource::playableLinks(a);
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0).value(QStringLiteral("quality")).toString(), QStringLiteral("720p"));
        QCOMPARE(links.at(1).value(QStringLiteral("quality")).toString(), QStringLiteral("1080p"));
        // A single object in place of the list is not read as one link; it gives an empty result,
        // the same as an answer without the key.
        QVERIFY(PlayerSource::playableLinks(answer("{\"links\":{\"url\":\"x\"}}")).isEmpty());
        QVERIFY(PlayerSource::playableLinks(QJsonObject()).isEmpty());
    }

    void chooseLink()
    {
        // The preferences are declared first so that they are destroyed last: the link memory
        // holds a pointer to them, and the source in turn holds one to the link memory.
        Preferences prefs;
        LocalLinkPreference remembered(&prefs);
        // The memory is set up for user 5, the same id that set() and chooseLink() are given
        // below.
        remembered.init(5);
        const PlayerSource source(&remembered, kServer);
        // The links cover three cases: a full URL, a server path that needs resolving, and one
        // without a quality.
        const QJsonObject a = answer("{\"links\":[{\"url\":\"https://cdn.test/w.mp4\",\"quality\":\"720p\"},"
            "{\"url\":\"/v/b.mp4\",\"quality\":\"1080p\"}, {\"url\":\"https://cdn.test/n.mp4\"}], \"subtitle_url\":\"/s/a.vtt\"}");
        const QList<QJsonObject> links = PlayerSource::playableLinks(a);

        // Nothing remembered: the first link, and the answer's subtitle, both resolved.
        PlayerSource::Link l = source.chooseLink(a, links, 5, 30, std::nullopt, QStringLiteral("own.vtt"));
        QCOMPARE(l.videoUrl, QStringLiteral("https://cdn.test/w.mp4"));
        QCOMPARE(l.quality, QStringLiteral("720p"));
        // The answer's subtitle wins over the record's "own.vtt" and is resolved like a video
        // path.
        QCOMPARE(l.subtitleUrl, QStringLiteral("http://media.test/s/a.vtt"));

        // A remembered link matches the answer's path once it is resolved.
        remembered.set(5, 30, std::nullopt, QStringLiteral("http://media.test/v/b.mp4"));
        l = source.chooseLink(a, links, 5, 30, std::nullopt, {});
        QCOMPARE(l.videoUrl, QStringLiteral("http://media.test/v/b.mp4"));
        QCOMPARE(l.quality, QStringLiteral("1080p"));
        // ... only for its own user and title, and the episode's own memory for an episode.
        QCOMPARE(source.chooseLink(a, links, 6, 30, std::nullopt, {}).quality, QStringLiteral("720p"));
        // With no user there is no memory to consult, so the first link is taken, as it is for
        // user 6 above.
        QCOMPARE(source.chooseLink(a, links, std::nullopt, 30, std::nullopt, {}).quality, QStringLiteral("720p"));
        // Episode 12 has nothing remembered yet, and the link stored for the title without an
        // episode does not stand in for it.
        QCOMPARE(source.chooseLink(a, links, 5, 30, 12, {}).quality, QStringLiteral("720p"));
        remembered.set(5, 30, 12, QStringLiteral("https://cdn.test/n.mp4"));
        l = source.chooseLink(a, links, 5, 30, 12, {});
        QCOMPARE(l.videoUrl, QStringLiteral("https://cdn.test/n.mp4"));
        QCOMPARE(l.quality, QString()); // the quality known before stays
        // A remembered link the answer no longer offers: the first.
        remembered.set(5, 31, std::nullopt, QStringLiteral("https://cdn.test/gone.mp4"));
        QCOMPARE(source.chooseLink(a, links, 5, 31, std::nullopt, {}).quality, QStringLiteral("720p"));

        // Without a subtitle in the answer the record's own stays; without a server nothing is resolved.
        const QJsonObject bare = answer("{\"links\":[{\"url\":\" /v/b.mp4 \"}]}");
        const PlayerSource unresolved(nullptr, std::nullopt);
        // The source has no link memory at all here, and a null pointer must simply mean that
        // nothing is remembered. The spaces around the URL are trimmed even though it is not
        // resolved.
        l = unresolved.chooseLink(bare, PlayerSource::playableLinks(bare), 5, 30, std::nullopt, QStringLiteral("own.vtt"));
        QCOMPARE(l.videoUrl, QStringLiteral("/v/b.mp4"));
        QCOMPARE(l.subtitleUrl, QStringLiteral("own.vtt"));
    }

    void rememberedMovieUrl()
    {
        Preferences prefs;
        LocalLinkPreference remembered(&prefs);
        remembered.init(5);
        const PlayerSource source(&remembered, kServer);
        const Movie m = movie(30, QStringLiteral("https://cdn.test/a.mp4"));
        // An empty result means that the record's own URL stays in use; nothing has been
        // remembered so far.
        QCOMPARE(source.rememberedMovieUrl(5, m, std::nullopt), std::nullopt);
        remembered.set(5, 30, std::nullopt, QStringLiteral("https://cdn.test/a.mp4"));
        // A remembered link equal to the record's URL would change nothing, so it too is reported
        // as none. Only a different one, as in the next step, is returned.
        QCOMPARE(source.rememberedMovieUrl(5, m, std::nullopt), std::nullopt); // the same URL
        remembered.set(5, 30, std::nullopt, QStringLiteral("https://cdn.test/b.mp4"));
        QCOMPARE(source.rememberedMovieUrl(5, m, std::nullopt), std::optional<QString>(QStringLiteral("https://cdn.test/b.mp4")));
        // Either gap is enough for no result: no user here, no link memory in the next line. The
        // stored b.mp4 would otherwise match the title in both.
        QCOMPARE(source.rememberedMovieUrl(std::nullopt, m, std::nullopt), std::nullopt);
        QCOMPARE(PlayerSource(nullptr, kServer).rememberedMovieUrl(5, m, std::nullopt), std::nullopt);
        // An episode handed over with a URL plays that URL.
        remembered.set(5, 30, 12, QStringLiteral("https://cdn.test/e.mp4"));
        // The link stored for episode 12 exists and differs from the record's URL, so the none can
        // only come from the episode itself.
        QCOMPARE(source.rememberedMovieUrl(5, m, 12), std::nullopt);
    }

    void withSourceKeepsTheRecord()
    {
        // The fields are given values that differ from their defaults, so one that is lost in the
        // copy shows up below.
        Movie m = movie(30, QStringLiteral("https://cdn.test/a.mp4"), true);
        m.posterUrl = QStringLiteral("p");
        m.cast = {QStringLiteral("الف")};
        // Video and subtitle are the two values replaced. The result is a separate record, and the
        // checks below compare it with m.
        const Movie n = PlayerSource::withSource(m, QStringLiteral("https://cdn.test/b.mp4"), QString());
        QCOMPARE(n.id, 30);
        QCOMPARE(n.title, m.title);
        QCOMPARE(n.posterUrl, QStringLiteral("p"));
        QCOMPARE(n.cast, m.cast);
        QVERIFY(n.isSeries);
        QCOMPARE(n.videoUrl, QStringLiteral("https://cdn.test/b.mp4"));
        // An empty subtitle is a value too: it clears the record's own.vtt instead of leaving it
        // beside a video it was not handed with.
        QCOMPARE(n.subtitleUrl, QString());
    }
};

// Generates main() for a separate test program. The moc include has to stay in step with this
// file's name.
QTEST_MAIN(TestPlayerSource)
#include "test_player_source.moc"
