// The lobby's and the create-room screen's rules as tables: member counts from a room answer,
// the code in a join text, the episode badge, the seeded order of the offered titles, search
// ordering, the episode choice, grid columns, and the sheets' episode rows and link groups.
#include "features/watch_party/domain/lobby_rules.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace LobbyRules;

namespace {

// A text that does not parse gives a null document, and object() then returns an empty object. A
// typo in a table row therefore tests the empty case instead of stopping with a parse error.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Ids run on from firstId, so a caller that mixes two lists must keep the ranges apart:
// titles(1000, 40, false) covers 1000 to 1039. Fields other than id, title and isSeries keep their
// defaults.
QList<Movie> titles(qint64 firstId, int count, bool series)
{
    QList<Movie> out;
    for (int i = 0; i < count; ++i) {
        Movie m;
        m.id = firstId + i;
        m.title = QStringLiteral("t%1").arg(m.id);
        m.isSeries = series;
        out.append(m);
    }
    return out;
}

// The flag decides between one quality and an empty list, which is the difference the ordering and
// fallback tests below turn on.
WatchPartyMovie wp(qint64 id, double rating, bool qualities)
{
    WatchPartyMovie m;
    m.id = id;
    m.rating = rating;
    if (qualities)
        m.qualities = QStringList{QStringLiteral("720p")};
    return m;
}

QList<qint64> ids(const QList<WatchPartyMovie> &list)
{
    QList<qint64> out;
    for (const WatchPartyMovie &m : list)
        out.append(m.id);
    return out;
}

} // namespace

class TestLobbyRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the function ending in _data first and then the test of the same name once per
    // row. QFETCH finds a column by its name and type, so both must match the addColumn call.
    void watchCount_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("count"); // -1: none
        // The member list wins over the stated number: three members are listed, so the answer is
        // 3 and not 9. A member without a status counts.
        QTest::newRow("members without a status count all")
            << R"({"room":{"members_count":9},"members":[{"user_id":1},{"user_id":2},{"user_id":3}]})" << 3;
        QTest::newRow("watching, Left and empty count 2")
            << R"({"members":[{"status":"watching"},{"status":"Left"},{"status":""}]})" << 2;
        // The paused member is the one that counts, so a member need not have the status watching
        // to be included.
        QTest::newRow("disconnected and kicked do not count")
            << R"({"members":[{"status":"disconnected"},{"status":"kicked"},{"status":"paused"}]})" << 1;
        QTest::newRow("elements that are not maps do not count")
            << R"({"members":[{"status":"watching"},7,"x"]})" << 1;
        // The list is also found one level down, inside room. The member who left drops out, so
        // two entries give 1.
        QTest::newRow("members inside the room map") << R"({"room":{"members":[{"status":"watching"},{"status":"left"}]}})" << 1;
        // An empty list is not read as zero members; the stated number 4 is used instead.
        QTest::newRow("empty list falls back to members_count") << R"({"room":{"members_count":4},"members":[]})" << 4;
        QTest::newRow("members_count as text") << R"({"room":{"members_count":"3"},"members":[]})" << 3;
        // The number stands at the top level here, without a room, and its fraction is cut: 2.9
        // gives 2, not 3.
        QTest::newRow("members_count of data") << R"({"members_count":2.9})" << 2;
        QTest::newRow("nothing readable") << R"({"room":{"members_count":"many"}})" << -1;
    }
    void watchCount()
    {
        QFETCH(QString, data);
        QFETCH(int, count);
        const std::optional<int> got = extractWatchCount(json(data.toUtf8().constData()));
        // No readable count comes back as an empty optional. Mapping it to -1 keeps it apart from
        // a real count of 0.
        QCOMPARE(got.value_or(-1), count);
    }

    void joinText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code"); // empty: "شناسه روم نامعتبر است"
        QTest::newRow("app link") << "nivra://watch/ABC123" << "ABC123";
        QTest::newRow("bare code with spaces") << "  ABC123 " << "ABC123";
        QTest::newRow("web link") << "https://nivra.app/watch/ABC123" << "ABC123";
        // Nothing follows the closing slash, so the result is empty even though a code stands
        // before it. An empty result is what marks the text as invalid.
        QTest::newRow("web link ending in /") << "https://nivra.app/watch/ABC123/" << "";
        QTest::newRow("app link alone") << "nivra://watch/" << "";
        // The link prefix is taken out where it stands and the words around it stay, so the result
        // is "join XY9" and not the bare code.
        QTest::newRow("app link inside text") << "join nivra://watch/XY9" << "join XY9";
        QTest::newRow("another site's link is the code as typed") << "https://example.com/watch/Q" << "https://example.com/watch/Q";
    }
    void joinText()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        // The host is an argument, so which web links are recognised depends on the caller. A link
        // to another host comes back whole, as the last row shows.
        QCOMPARE(roomCodeFromText(text, QStringLiteral("nivra.app")), code);
    }

    void missingRoom_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("missing");
        QTest::newRow("server's wording") << QStringLiteral(u"Exception: Room یافت نشد") << true;
        QTest::newRow("english") << "Exception: Room Not Found" << true;
        QTest::newRow("invalid room") << "Invalid room id" << true;
        QTest::newRow("persian marker") << QStringLiteral(u"روم پیدا نشد") << true;
        // This message also contains "Room", yet the room exists and is merely full. The word
        // alone must not be enough to report a room as missing.
        QTest::newRow("full room") << QStringLiteral(u"Exception: ظرفیت Room تکمیل است") << false;
        QTest::newRow("network") << "Exception: connection refused" << false;
    }
    void missingRoom()
    {
        QFETCH(QString, failure);
        QFETCH(bool, missing);
        QCOMPARE(isMissingRoom(failure), missing);
    }

    void badge_data()
    {
        QTest::addColumn<bool>("series");
        QTest::addColumn<qint64>("season");
        QTest::addColumn<qint64>("episode");
        QTest::addColumn<QString>("badge");
        // Season 0 is shown as 1 as long as there is an episode number, so the badge never reads
        // season zero here.
        QTest::newRow("season 0, episode 5") << true << qint64(0) << qint64(5) << QStringLiteral(u"ف ۱ · ق ۵");
        QTest::newRow("season 2, episode 11") << true << qint64(2) << qint64(11) << QStringLiteral(u"ف ۲ · ق ۱۱");
        // With season and episode both 0 there is nothing to show, and the badge is empty instead
        // of being filled with ones.
        QTest::newRow("series without numbers") << true << qint64(0) << qint64(0) << QString();
        // The numbers are set on purpose: the series flag decides, and a movie gets no badge
        // whatever they say.
        QTest::newRow("movie") << false << qint64(1) << qint64(3) << QString();
    }
    void badge()
    {
        QFETCH(bool, series);
        QFETCH(qint64, season);
        QFETCH(qint64, episode);
        QFETCH(QString, badge);
        QCOMPARE(episodeBadge(series, season, episode), badge);
    }

    void watchersInPersianDigits()
    {
        QCOMPARE(watchersLine(12), QStringLiteral(u"۱۲ نفر در حال تماشا"));
    }

    // The ids of both lists are folded together in ascending order, 1, 2, 3, although 3 is passed
    // before 1 and 2 sits in the other list.
    void seedFoldsSortedIds()
    {
        // 17 * 31 + 1 = 528; 528 * 31 + 2 = 16370; 16370 * 31 + 3 = 507473.
        QCOMPARE(catalogSeed({3, 1}, {2}), quint32(507473));
        // With no ids the fold never runs and its starting value 17 comes back.
        QCOMPARE(catalogSeed({}, {}), quint32(17));
        // Only the low 30 bits stay.
        QVERIFY(catalogSeed({0x7FFFFFFFLL}, {0x7FFFFFFELL, 99}) < (1u << 30));
    }

    void interleave_data()
    {
        QTest::addColumn<int>("movies");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("alternating"); // leading cells that alternate movie, series
        QTest::addColumn<int>("seriesCells");
        // Five series pair up with five movies, which makes 10 alternating cells; the 35 movies
        // left over follow, 45 in all.
        QTest::newRow("40 + 5") << 40 << 5 << 45 << 10 << 5;
        // The 80 titles are cut to 60 cells after mixing, so each kind keeps 30. Cutting before
        // mixing would leave too few series.
        QTest::newRow("40 + 40") << 40 << 40 << 60 << 60 << 30;
        // The short side may be the movies: 3 pairs give 6 alternating cells, then the other 17
        // series follow.
        QTest::newRow("3 + 20") << 3 << 20 << 23 << 6 << 20;
        QTest::newRow("series alone") << 0 << 7 << 7 << 0 << 7;
    }
    void interleave()
    {
        QFETCH(int, movies);
        QFETCH(int, series);
        QFETCH(int, cells);
        QFETCH(int, alternating);
        QFETCH(int, seriesCells);
        const QList<WatchPartyMovie> out = seedTitles(titles(1000, movies, false), titles(5000, series, true), {});
        QCOMPARE(out.size(), cells);
        // Even cells hold movies and odd cells series, so a movie comes first whenever there is
        // one.
        for (int i = 0; i < alternating; ++i)
            QCOMPARE(out.at(i).isSeries, i % 2 == 1);
        QCOMPARE(int(std::count_if(out.begin(), out.end(), [](const WatchPartyMovie &m) { return m.isSeries; })), seriesCells);
        const QList<qint64> all = ids(out);
        // The two id ranges do not overlap, so a set smaller than the list would mean that a title
        // was placed twice.
        QCOMPARE(QSet<qint64>(all.begin(), all.end()).size(), cells);
    }

    void seedOrderIsStable()
    {
        QList<Movie> movies = titles(100, 20, false);
        QList<Movie> series = titles(900, 10, true);
        const QList<qint64> first = ids(seedTitles(movies, series, {}));
        // The server's order does not matter; the same content gives the same order.
        std::reverse(movies.begin(), movies.end());
        // Reversing both lists changes the order and leaves the ids as they were, so a difference
        // in the result could come only from the input order.
        std::reverse(series.begin(), series.end());
        QCOMPARE(ids(seedTitles(movies, series, {})), first);
    }

    // Title 1 has a searched record with a quality and takes it over. Title 2 has a record without
    // qualities, and its cell must stay without them. titles() sets no qualities itself, so "720p"
    // can come only from the record.
    void searchRecordStandsInWhenItHasQualities()
    {
        const QList<Movie> movies = titles(1, 2, false);
        QHash<qint64, WatchPartyMovie> searched;
        searched.insert(1, wp(1, 8.0, true));
        searched.insert(2, wp(2, 9.0, false));
        for (const WatchPartyMovie &m : seedTitles(movies, {}, searched)) {
            if (m.id == 1)
                QCOMPARE(m.qualities, QStringList{QStringLiteral("720p")});
            else
                QVERIFY(m.qualities.isEmpty());
        }
    }

    void fallbackOfAnEmptyCatalogue()
    {
        QList<WatchPartyMovie> searched{wp(1, 7.0, true), wp(2, 9.0, false), wp(3, 8.5, true), wp(4, 7.0, true)};
        // These 70 fillers bring the list to 74 entries, 73 of them with qualities, which is more
        // than the 60 that are kept. Their rating of 5.0 puts them behind the entries checked by
        // id.
        for (int i = 0; i < 70; ++i)
            searched.append(wp(100 + i, 5.0, true));
        const QList<WatchPartyMovie> out = searchFallback(searched);
        QCOMPARE(out.size(), 60);
        // Rating decides first, so 3 with 8.5 leads. Titles 4 and 1 tie at 7.0, and the higher id
        // is expected first. Title 2 has the best rating, 9.0, but no qualities, and is left out
        // altogether.
        QCOMPARE(ids(out).mid(0, 3), (QList<qint64>{3, 4, 1}));
        QVERIFY(!ids(out).contains(2));
    }

    // Unlike the fallback, a result without qualities is kept and only moves behind the others.
    // Within each half the higher id is expected first: 7, 3, then 9, 5.
    void searchResultsWithQualitiesFirst()
    {
        const QList<WatchPartyMovie> out = orderSearchResults({wp(5, 0, false), wp(3, 0, true), wp(9, 0, false), wp(7, 0, true)});
        QCOMPARE(ids(out), (QList<qint64>{7, 3, 9, 5}));
    }

    void columns_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // The two rows sit on either side of the limit: 800 already belongs to the wide layout,
        // and the count jumps from 3 to 10 with nothing between.
        QTest::newRow("799 px") << 799.0 << 3;
        QTest::newRow("800 px") << 800.0 << 10;
    }
    void columns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(gridColumns(width), columns);
    }

    void episodeChoiceReadsLeniently_data()
    {
        QTest::addColumn<QString>("episode");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("season");
        QTest::addColumn<qint64>("number");
        // A number written as text is accepted, so "42" becomes the id 42.
        QTest::newRow("id as text") << R"({"id":"42","title":"E","season_number":2,"episode_number":3})" << qint64(42) << "E" << qint64(2) << qint64(3);
        // The shorter keys name, season and number stand in for title, season_number and
        // episode_number. A missing id becomes 0.
        QTest::newRow("no id") << R"({"name":"N","season":"4","number":"7"})" << qint64(0) << "N" << qint64(4) << qint64(7);
        // The title is made up from the number, here with a plain 9. The episode rows further down
        // write such a title with Persian digits, so the two results are not interchangeable.
        QTest::newRow("no title") << R"({"id":5,"episode_number":9})" << qint64(5) << QStringLiteral(u"قسمت 9") << qint64(0) << qint64(9);
        // With no readable episode number, the made-up title ends in its space. The comparison is
        // exact, so trimming it would fail here.
        QTest::newRow("unreadable numbers") << R"({"id":"x","season_number":"s1"})" << qint64(0) << QStringLiteral(u"قسمت ") << qint64(0) << qint64(0);
    }
    void episodeChoiceReadsLeniently()
    {
        QFETCH(QString, episode);
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(qint64, season);
        QFETCH(qint64, number);
        const EpisodeChoice c = episodeChoice(json(episode.toUtf8().constData()));
        QCOMPARE(c.episodeId, id);
        QCOMPARE(c.episodeTitle, title);
        QCOMPARE(c.seasonNumber, season);
        QCOMPARE(c.episodeNumber, number);
    }

    void episodeRows_data()
    {
        QTest::addColumn<QString>("episode");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("duration");
        // The position, counted from 1, replaces both the missing number and the missing title,
        // and is written in Persian digits.
        QTest::newRow("no numbers, third") << "{}" << 3 << QStringLiteral(u"۳") << QStringLiteral(u"قسمت ۳") << QString();
        // A duration of "0" is treated like none, so the row shows no text instead of zero
        // minutes.
        QTest::newRow("duration 0") << R"({"episode_number":2,"title":"T","duration":"0"})" << 1 << QStringLiteral(u"۲") << "T" << QString();
        QTest::newRow("duration empty") << R"({"episode":"5","name":"N","duration":""})" << 1 << QStringLiteral(u"۵") << "N" << QString();
        QTest::newRow("duration 45") << R"({"episode_number":1,"title":"T","duration":45})" << 1 << QStringLiteral(u"۱") << "T" << QStringLiteral(u"۴۵ دقیقه");
    }
    void episodeRows()
    {
        QFETCH(QString, episode);
        QFETCH(int, position);
        QFETCH(QString, number);
        QFETCH(QString, title);
        QFETCH(QString, duration);
        const EpisodeRow row = episodeRow(json(episode.toUtf8().constData()), position);
        QCOMPARE(row.number, number);
        QCOMPARE(row.title, title);
        QCOMPARE(row.duration, duration);
    }

    // The picked episode goes on without its season object, so its season number has to be filled
    // in from there, or from the season's place in the list.
    void pickedEpisodeTakesTheSeason_data()
    {
        QTest::addColumn<QString>("episode");
        QTest::addColumn<QString>("season");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("seasonNumber");
        // An own season of 0 counts as not set and gives way to the season's "2", which is read
        // although it is text.
        QTest::newRow("own 0 in season \"2\"") << R"({"id":1,"season_number":0})" << R"({"season_number":"2"})" << 0 << qint64(2);
        QTest::newRow("own season kept") << R"({"id":1,"season_number":3})" << R"({"season_number":"2"})" << 0 << qint64(3);
        // The index counts from 0 and season numbers from 1, so index 1 gives season 2 when the
        // season's own number cannot be read.
        QTest::newRow("unreadable season: position") << R"({"id":1})" << R"({"season_number":"first"})" << 1 << qint64(2);
        QTest::newRow("season key") << R"({"id":1})" << R"({"season":4})" << 0 << qint64(4);
    }
    void pickedEpisodeTakesTheSeason()
    {
        QFETCH(QString, episode);
        QFETCH(QString, season);
        QFETCH(int, index);
        QFETCH(qint64, seasonNumber);
        const QJsonObject picked = pickedEpisode(json(episode.toUtf8().constData()), json(season.toUtf8().constData()), index);
        // The value is read back as a number, so the test does not depend on how it is stored. The
        // -1 for a missing key matches no row.
        QCOMPARE(intOf(picked.value(QStringLiteral("season_number"))).value_or(-1), seasonNumber);
    }

    void seasonLabels()
    {
        QCOMPARE(seasonLabel(json(R"({"season_number":12})")), QStringLiteral(u"فصل ۱۲"));
        QCOMPARE(seasonLabel(json(R"({"season":"3"})")), QStringLiteral(u"فصل ۳"));
        // Without a number the label keeps its word and shows a question mark, so the season still
        // has a visible name.
        QCOMPARE(seasonLabel(json("{}")), QStringLiteral(u"فصل ?"));
    }

    void linkCategories_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("category");
        // The file ending decides here: the link counts as low quality although its quality text
        // says 720p.
        QTest::newRow(".ts stream") << "https://cdn/x/stream.ts" << "720p" << QStringLiteral(u"کیفیت کم");
        // Both marks are present, web-dl in the address and Dubbed in the quality text. Dubbed
        // wins, and a link still falls into a single category.
        QTest::newRow("web-dl and dubbed") << "https://cdn/film.web-dl.mkv" << "1080p Dubbed" << QStringLiteral(u"دوبله فارسی");
        QTest::newRow("bluray") << "https://cdn/film.BluRay.mkv" << "1080p" << "BluRay";
        QTest::newRow("nothing known") << "https://cdn/film.mkv" << "1080p" << QStringLiteral(u"سایر");
    }
    void linkCategories()
    {
        QFETCH(QString, url);
        QFETCH(QString, quality);
        QFETCH(QString, category);
        const LinkGroups groups = groupLinks(QJsonArray{QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("quality"), quality}}});
        QCOMPARE(groups.categories, QStringList{category});
    }

    void linkGroups()
    {
        const QJsonArray links = QJsonDocument::fromJson(R"([
            {"url":"c/a.bluray.mkv","quality":"1080p","type":"watch"},
            {"url":"c/b.mkv","quality":"720p","type":"Download"},
            {"url":"c/c.dubbed.mkv","quality":"720p"},
            {"url":"c/d.bluray.mkv","quality":"720p"}
        ])").array();
        const LinkGroups groups = groupLinks(links);
        // The second link is of type Download and is left out; it would otherwise add the category
        // for unknown links. The links without a type are kept.
        QCOMPARE(groups.categories, (QStringList{QStringLiteral("BluRay"), QStringLiteral(u"دوبله فارسی")}));
        // The first and last links share this category although their qualities differ, 1080p and
        // 720p.
        QCOMPARE(groups.current(0).size(), 2);
        QCOMPARE(groups.current(1).size(), 1);
        // With two categories, an index past the end gives an empty list, so a stale selection
        // does not fail.
        QCOMPARE(groups.current(5).size(), 0);
        // One category: every link, whatever is asked.
        const LinkGroups one = groupLinks(QJsonArray{links.at(0), links.at(3)});
        // Index 1 is past the end here too, yet both links come back, because a single category
        // leaves nothing to choose between.
        QCOMPARE(one.current(1).size(), 2);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLobbyRules)
#include "test_lobby_rules.moc"
