// The title page's GUI-free rules: the airing countdown, the link versions and quality
// scores with the picker's selection, the related-titles ranking, and the information and
// cast reading.
#include "features/title/domain/airing_countdown.h"
#include "data/models/link_rules.h"
#include "features/title/domain/related_titles.h"
#include "features/title/domain/title_info.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Days and times of airing are wall-clock values, so the test instants are built in local time
// too; the results then do not depend on the machine's time zone offset.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// Fields other than id and title keep their defaults, so a test sets only those that matter to its
// case.
Movie titled(qint64 id, const QString &name)
{
    Movie m;
    m.id = id;
    m.title = name;
    return m;
}

// The default type is a null string, which leaves the key out altogether. An empty but non-null
// string would be inserted, which is a different answer from a link without a type.
QJsonObject linkOf(const QString &quality, const QString &url, const QString &type = {})
{
    QJsonObject o{{QStringLiteral("quality"), quality}, {QStringLiteral("url"), url}};
    if (!type.isNull())
        o.insert(QStringLiteral("type"), type);
    return o;
}

QJsonObject answerOf(const QList<QJsonObject> &links)
{
    QJsonArray a;
    for (const QJsonObject &l : links)
        a.append(l);
    return QJsonObject{{QStringLiteral("links"), a}, {QStringLiteral("subtitle_url"), QString()}};
}

} // namespace

// The slots share no fields: each one builds its own movies, links or times, so they can run alone
// or in any order. Table-driven slots read their rows from the _data slot of the same name.
class TestTitleRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- airing countdown ----
    void dayNames_data()
    {
        // Numbers run from 1 for Monday to 7 for Sunday, as in QDate::dayOfWeek(). A 0 in this
        // column stands for "no day recognised", since no real day has that number.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("day");
        // Persian names give the same numbers as their English keys.
        const QList<std::pair<QStringList, int>> rows = {
            {{"MON", "Monday", "دوشنبه"}, 1},
            {{"TUE", "Tuesday", "سه\u200cشنبه", "سه شنبه"}, 2},
            {{"WED", "Wednesday", "چهارشنبه", "چهار شنبه"}, 3},
            {{"THU", "Thursday", "پنجشنبه", "پنج شنبه"}, 4},
            {{"FRI", "Friday", "جمعه"}, 5},
            {{"SAT", "Saturday", "شنبه"}, 6},
            {{"SUN", "Sunday", "یکشنبه"}, 7},
        };
        // Each spelling becomes a row of its own, so a failure names the exact spelling. The
        // Persian names with two parts are listed with a blank, and Tuesday also with a zero-width
        // non-joiner.
        for (const auto &[names, day] : rows) {
            for (const QString &n : names)
                QTest::newRow(qPrintable(n)) << n << day;
        }
        QTest::newRow("trimmed") << QStringLiteral("  FRI ") << 5;
        // Case matters: "MON" and "Monday" are known, while "monday" and "MONDAY" are not.
        QTest::newRow("lower-case long name") << QStringLiteral("monday") << 0;
        QTest::newRow("capitals of a long name") << QStringLiteral("MONDAY") << 0;
        QTest::newRow("unknown") << QStringLiteral("Funday") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void dayNames()
    {
        QFETCH(QString, name);
        QFETCH(int, day);
        // An empty optional turns into 0 here, which matches the rows for unknown names.
        QCOMPARE(AiringCountdown::parseDayOfWeek(name).value_or(0), day);
    }

    void nextAiring_data()
    {
        QTest::addColumn<QStringList>("days");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("remainingMs"); // -1: no card
        // The dates are fixed so that weekdays can be counted by hand: 3 June 2024 is a Monday, so
        // the 4th is a Tuesday, the 6th a Thursday and the 7th a Friday.
        const QDateTime monday2000 = local(2024, 6, 3, 20, 0); // a Monday
        QTest::newRow("half an hour ahead") << QStringList{"MON"} << "20:30" << monday2000 << qint64(30 * 60 * 1000);
        QTest::newRow("Persian name same as its key") << QStringList{"دوشنبه"} << "20:30" << monday2000 << qint64(30 * 60 * 1000);
        // At exactly 20:30 the answer is a full seven days, not 0, so a remaining time found here
        // is greater than zero.
        QTest::newRow("the airing instant counts to next week")
            << QStringList{"MON"} << "20:30" << local(2024, 6, 3, 20, 30) << qint64(7) * 24 * 3600 * 1000;
        // Both names mean Friday; the repeated day changes nothing and the hour from 20:00 to
        // 21:00 is the answer.
        QTest::newRow("two names of one day") << QStringList{"جمعه", "FRI"} << "21:00" << local(2024, 6, 7, 20, 0)
                                              << qint64(3600 * 1000);
        QTest::newRow("8:5 reads 08:05") << QStringList{"TUE"} << "8:5" << local(2024, 6, 4, 8, 0) << qint64(5 * 60 * 1000);
        // From Thursday 10:00, Saturday 10:00 is 48 hours away and Wednesday six days, so the
        // nearest listed day wins whatever its place in the list.
        QTest::newRow("next listed day") << QStringList{"WED", "SAT"} << "10:00" << local(2024, 6, 6, 10, 0)
                                         << qint64(2) * 24 * 3600 * 1000;
        // From 20:29:59.300 to 20:30 there are 700 ms; rounding to whole seconds would lose them.
        QTest::newRow("fractions are exact") << QStringList{"MON"} << "20:30" << local(2024, 6, 3, 20, 29, 59, 300)
                                             << qint64(700);
        // "x" is read as hour 0, so the airing is at 00:30, half an hour after the given midnight.
        QTest::newRow("a non-number part counts as 0") << QStringList{"MON"} << "x:30" << local(2024, 6, 3, 0, 0)
                                                       << qint64(30 * 60 * 1000);
        // Without a colon there is no time to split, so no result comes back, unlike the bad part
        // above, which is only replaced by 0.
        QTest::newRow("time without a colon") << QStringList{"MON"} << "20" << monday2000 << qint64(-1);
        QTest::newRow("empty time") << QStringList{"MON"} << "" << monday2000 << qint64(-1);
        QTest::newRow("no days") << QStringList{} << "20:30" << monday2000 << qint64(-1);
        // A day list with no recognised name gives the same outcome as an empty one. The
        // lower-case "monday" follows the case rule of parseDayOfWeek().
        QTest::newRow("no known day") << QStringList{"Funday", "monday"} << "20:30" << monday2000 << qint64(-1);
    }
    void nextAiring()
    {
        QFETCH(QStringList, days);
        QFETCH(QString, time);
        QFETCH(QDateTime, now);
        QFETCH(qint64, remainingMs);
        // An absent result is mapped to -1, a value no real remaining time can take.
        QCOMPARE(AiringCountdown::timeUntilNextAiring(days, time, now).value_or(-1), remainingMs);
    }

    void countdownUnits_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QStringList>("units");
        // Days are written without padding, while hours, minutes and seconds have two digits, all
        // in Persian digits.
        QTest::newRow("half an hour") << qint64(30 * 60 * 1000) << QStringList{"۰", "۰۰", "۳۰", "۰۰"};
        // Three days and four hours are 76 hours, or 273600 s; with 306 s for the minutes and
        // seconds and 700 ms this makes 273906700 ms. The fraction is cut, not rounded, so 6.7 s
        // shows as 06.
        const qint64 mixed = ((3LL * 24 + 4) * 3600 + 5 * 60 + 6) * 1000 + 700;
        QTest::newRow("3d 4h 5m 6.7s") << mixed << QStringList{"۳", "۰۴", "۰۵", "۰۶"};
        QTest::newRow("one second later") << mixed - 1000 << QStringList{"۳", "۰۴", "۰۵", "۰۵"};
        // There is no unit above days, so a week shows as 7 days. This is the value reached at the
        // airing instant itself.
        QTest::newRow("a week") << qint64(7) * 24 * 3600 * 1000 << QStringList{"۷", "۰۰", "۰۰", "۰۰"};
        // A negative remainder is held at zero rather than shown with minus signs, so a tick that
        // comes slightly late still has a proper display.
        QTest::newRow("past the airing: zeros") << qint64(-5000) << QStringList{"۰", "۰۰", "۰۰", "۰۰"};
    }
    void countdownUnits()
    {
        QFETCH(qint64, ms);
        QFETCH(QStringList, units);
        const auto u = AiringCountdown::unitsOf(ms);
        QCOMPARE((QStringList{u.days, u.hours, u.minutes, u.seconds}), units);
    }

    // ---- links ----
    void categories_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("label");
        // The label comes from both the address and the quality text, and the tests run in a set
        // order: the dub folder is found before the HDTV word gets its turn.
        QTest::newRow("dub in a folder wins over hdtv") << "https://x/dub/a.mp4" << "720p HDTV" << "دوبله فارسی";
        QTest::newRow("persian word") << "https://x/a.mp4" << "1080p دوبله" << "دوبله فارسی";
        // Language cues outrank the source as well: "original" in the query beats "BluRay" in the
        // quality.
        QTest::newRow("original") << "https://x/a.mp4?v=original" << "1080p BluRay" << "زبان اصلی";
        QTest::newRow("softsub") << "https://x/a.mp4" << "720p Soft-Sub" << "SoftSub";
        QTest::newRow("hardsub") << "https://x/a.mp4" << "720p HardSub" << "زیرنویس چسبیده";
        QTest::newRow("remux") << "https://x/a.mkv" << "2160p REMUX" << "Remux";
        QTest::newRow("bluray") << "https://x/a.mkv" << "1080p Blu-Ray" << "BluRay";
        QTest::newRow("web-dl") << "https://x/a.mkv" << "1080p WEBRip" << "WEB-DL";
        QTest::newRow("hdtv") << "https://x/a.mkv" << "720p HDTV" << "HDTV";
        // DVDRip shares the HDRip label; it has no category of its own.
        QTest::newRow("hdrip") << "https://x/a.mkv" << "DVDRip" << "HDRip";
        QTest::newRow("cam") << "https://x/a.mkv" << "CAM" << "کیفیت کم";
        QTest::newRow("ts with a blank") << "https://x/a.mkv" << "TS 720" << "کیفیت کم";
        // A bare resolution says nothing about source or language, so the link falls through to
        // the last label.
        QTest::newRow("other") << "https://x/a.mp4" << "1080p" << "سایر";
    }
    void categories()
    {
        QFETCH(QString, url);
        QFETCH(QString, quality);
        QFETCH(QString, label);
        QCOMPARE(LinkRules::categoryOfLink(linkOf(quality, url)), label);
    }

    void qualityScores_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<int>("score");
        // A resolution in the text is used as the score itself; WEB-DL does not lower it, though a
        // text with only a web source scores 720.
        QTest::newRow("1080p WEB-DL") << "1080p WEB-DL" << 1080;
        QTest::newRow("4K HDR") << "4K HDR" << 2160;
        QTest::newRow("UHD") << "UHD" << 2160;
        // Without a number, the source word gives the score: 720 for WEBRip and HDTV, 1080 for
        // BluRay. The bare "HD" below is no such word and scores 0.
        QTest::newRow("WEBRip") << "WEBRip" << 720;
        QTest::newRow("HDTV") << "HDTV" << 720;
        QTest::newRow("BluRay") << "BluRay" << 1080;
        QTest::newRow("HD") << "HD" << 0;
        // Position decides, not size: 720 stands first, so the larger 1080 is ignored.
        QTest::newRow("leftmost number wins") << "720p x 1080" << 720;
        QTest::newRow("4320") << "4320p" << 4320;
        QTest::newRow("empty") << "" << 0;
    }
    void qualityScores()
    {
        QFETCH(QString, quality);
        QFETCH(int, score);
        QCOMPARE(LinkRules::qualityScore(quality), score);
    }

    void usableAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("usable");
        QTest::newRow("list of objects") << answerOf({linkOf("1080p", "u")}) << true;
        // A missing list and a null one both count as an answer without links, not as a broken
        // answer. Any other non-list value, such as the text below, is refused.
        QTest::newRow("no links member") << QJsonObject{{QStringLiteral("subtitle_url"), QString()}} << true;
        QTest::newRow("links null") << QJsonObject{{QStringLiteral("links"), QJsonValue()}} << true;
        QTest::newRow("links a text") << QJsonObject{{QStringLiteral("links"), QStringLiteral("x")}} << false;
        // One element of the wrong kind is enough to refuse the whole answer; the empty object
        // beside it is accepted by its type alone.
        QTest::newRow("an element not an object")
            << QJsonObject{{QStringLiteral("links"), QJsonArray{QJsonObject{}, 3}}} << false;
    }
    void usableAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, usable);
        QCOMPARE(LinkRules::isUsableAnswer(answer), usable);
    }

    void modesFilterByType()
    {
        // One link is for download, one for watching and one has no type. The untyped link belongs
        // to both modes, so each mode ends up with two links, and "WATCH" in capitals shows that
        // case is ignored.
        const QJsonObject answer = answerOf({linkOf("1080p", "a", QStringLiteral("download")), linkOf("720p", "b", QStringLiteral("WATCH")),
                                             linkOf("480p", "c")});
        LinkRules::LinkSelection watch;
        // The second argument picks the mode: false for watching, true for download.
        watch.apply(answer, false);
        QCOMPARE(watch.links().size(), 2);
        QCOMPARE(LinkRules::linkText(watch.links().at(0), QStringLiteral("url")), QStringLiteral("b"));
        LinkRules::LinkSelection download;
        download.apply(answer, true);
        QCOMPARE(download.links().size(), 2);
        QCOMPARE(LinkRules::linkText(download.links().at(0), QStringLiteral("url")), QStringLiteral("a"));

        // When the filter leaves nothing, there is no fallback to links of the other mode: the
        // list is empty and selectedLink() holds no value, so callers must test it before
        // dereferencing.
        LinkRules::LinkSelection onlyDownloads;
        onlyDownloads.apply(answerOf({linkOf("1080p", "a", QStringLiteral("download"))}), false);
        QVERIFY(onlyDownloads.links().isEmpty());
        QVERIFY(!onlyDownloads.selectedLink());
    }

    void categoriesAndSelection()
    {
        // One link falls into the original-language category and three into the dubbed one, which
        // gives the two categories different sizes and makes a wrong index visible.
        const QJsonObject answer = answerOf({linkOf("1080p", "https://x/original/a"), linkOf("720p", "https://x/dub/a"),
                                             linkOf("480p", "https://x/dub/b"), linkOf("360p", "https://x/dub/c")});
        LinkRules::LinkSelection s;
        s.apply(answer, false);
        QCOMPARE(s.categories(), (QStringList{"زبان اصلی", "دوبله فارسی"}));
        QVERIFY(s.showsCategories());
        QCOMPARE(s.currentLinks().size(), 1);
        s.selectCategory(1);
        QCOMPARE(s.currentLinks().size(), 3);
        // The index counts inside the current category: 2 is the third dubbed link, dub/c. Counted
        // over the whole answer it would be dub/b.
        s.selectLink(2);
        QCOMPARE(LinkRules::linkText(*s.selectedLink(), QStringLiteral("url")), QStringLiteral("https://x/dub/c"));

        // The refresh keeps the category and the link.
        s.apply(answer, false, true);
        // The third argument of apply() asks it to keep the choice. Without it, the category and
        // link picked above would not be expected to survive.
        QCOMPARE(s.selectedCategory(), 1);
        QCOMPARE(s.effectiveIndex(), 2);
        // A shorter list moves the choice to its last link.
        s.apply(answerOf({linkOf("1080p", "https://x/original/a"), linkOf("720p", "https://x/dub/a")}), false, true);
        QCOMPARE(s.selectedCategory(), 1);
        // The dubbed category now has a single link, so the old index 2 is pulled back to 0, the
        // last valid one.
        QCOMPARE(s.effectiveIndex(), 0);
        // A category that went away returns the choice to the first category and link.
        s.apply(answerOf({linkOf("1080p", "https://x/original/a"), linkOf("720p", "https://x/softsub/a")}), false, true);
        // Neither link is dubbed now. Keeping the bare number 1 could silently move the user to a
        // different category, so the choice starts again from the front.
        QCOMPARE(s.selectedCategory(), 0);
        QCOMPARE(s.effectiveIndex(), 0);

        // Neither link carries a hint of source or language, so both share one category. With a
        // single category there is nothing to choose, and currentLinks() still returns both.
        LinkRules::LinkSelection one;
        one.apply(answerOf({linkOf("1080p", "a"), linkOf("720p", "b")}), false);
        QVERIFY(!one.showsCategories());
        QCOMPARE(one.currentLinks().size(), 2);
    }

    // ---- related titles ----
    void keys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("franchise");
        QTest::addColumn<QStringList>("tokens");
        // The key joins the title's words in lower case without the sequel number, so "Night
        // Harbor 2" and "Night Harbor 3" meet in "nightharbor".
        QTest::newRow("numbered sequel") << "Night Harbor 2" << "nightharbor" << QStringList{"harbor", "night"};
        // What follows the colon counts neither for the key nor for the tokens, and filler words
        // such as "the" and "of" are dropped: "keys" and "valley" remain.
        QTest::newRow("cut at the colon") << "The Keys of the Valley: Second Winter" << "keysvalley" << QStringList{"keys", "valley"};
        QTest::newRow("roman numeral") << "Iron Tide IV" << "irontide" << QStringList{"iron", "tide"};
        // An opening parenthesis at the very start must not cut the title, or nothing would be
        // left of it. The number 300 is dropped like a sequel number.
        QTest::newRow("leading parenthesis not cut") << "(300) Nights of Rain" << "nightsrain" << QStringList{"nights", "rain"};
        QTest::newRow("empty") << "" << "" << QStringList{};
    }
    void keys()
    {
        QFETCH(QString, name);
        QFETCH(QString, franchise);
        QFETCH(QStringList, tokens);
        const Movie m = titled(1, name);
        QCOMPARE(RelatedTitles::franchiseKey(m), franchise);
        // The order of the tokens is not part of the rule, so both lists are sorted before they
        // are compared.
        QStringList got = RelatedTitles::titleTokens(m).values();
        got.sort();
        tokens.sort();
        QCOMPARE(got, tokens);
    }

    void scores_data()
    {
        QTest::addColumn<Movie>("current");
        QTest::addColumn<Movie>("candidate");
        QTest::addColumn<int>("base"); // score without the candidate's tie-break; 0: not shown

        Movie night2 = titled(1, QStringLiteral("Night Harbor 2"));
        Movie night3 = titled(2, QStringLiteral("Night Harbor 3"));
        QTest::newRow("same franchise") << night2 << night3 << 20000;

        // "Silent" and "Crimson" are shared, and two common words are enough without any common
        // genre. With only "Silent" in common, as in the next case, the candidate is not shown.
        Movie words1 = titled(1, QStringLiteral("Silent Crimson Ocean"));
        Movie words2 = titled(2, QStringLiteral("Silent Crimson Tides"));
        QTest::newRow("two title words") << words1 << words2 << 19000;
        Movie word1 = titled(2, QStringLiteral("Silent Mountain Tales"));
        word1.genres = QStringList{"drama"};
        QTest::newRow("one title word is not enough") << words1 << word1 << 0;

        Movie dirA = titled(1, QStringLiteral("Alpha"));
        // The doubled blank and the capitals differ from dirB's spelling on purpose: names are
        // compared after both are evened out.
        dirA.director = QStringLiteral("Jane  Doe");
        dirA.genres = QStringList{"drama", "crime"};
        Movie dirB = titled(2, QStringLiteral("Beta"));
        dirB.director = QStringLiteral("jane doe");
        dirB.genres = QStringList{"drama"};
        QTest::newRow("same director, one genre, same kind") << dirA << dirB << 11600;
        // The copy keeps the director but shares no genre, so the director rule does not apply,
        // and the cast cannot help because dirA has none.
        Movie dirC = dirB;
        dirC.genres = QStringList{"comedy"};
        dirC.cast = QStringList{"X"};
        QTest::newRow("same director without shared genre: cast decides (none)") << dirA << dirC << 0;

        Movie castA = titled(1, QStringLiteral("Gamma"));
        castA.genres = QStringList{"drama", "war"};
        castA.cast = QStringList{"Ali", "Sara", "Reza"};
        Movie castB = titled(2, QStringLiteral("Delta"));
        castB.genres = QStringList{"drama", "comedy"};
        // Surrounding blanks and case are ignored, so two of the three cast names match.
        castB.cast = QStringList{" ali ", "SARA"};
        QTest::newRow("one genre, two cast names, same kind") << castA << castB << 6100;
        // The shared genre "drama" is still there, but without a common cast member it is not
        // enough to show the candidate.
        Movie castC = castB;
        castC.cast = QStringList{"Nobody"};
        QTest::newRow("one genre, no shared cast") << castA << castC << 0;
    }
    void scores()
    {
        QFETCH(Movie, current);
        QFETCH(Movie, candidate);
        QFETCH(int, base);
        // The context is made once for the current title from the pool, then used to score
        // candidates. Here the pool is just the two movies.
        const RelatedTitles::Context ctx = RelatedTitles::contextOf(current, {current, candidate});
        const int score = RelatedTitles::scoreCandidate(candidate, ctx);
        // The tie-break is added only to a candidate that qualifies. A rejected one must score
        // exactly 0, or its rating alone could bring it into the list.
        QCOMPARE(score, base == 0 ? 0 : base + RelatedTitles::tieBreak(candidate));
    }

    void genreWeights()
    {
        Movie current = titled(1, QStringLiteral("Current"));
        current.genres = QStringList{"Drama", "Crime"};
        // The context is made from an empty pool and its counts are then set by hand, so the
        // weights rest on known figures: drama in 40 of 100 titles, crime in 20. The keys are
        // lower case, though the movie writes "Drama".
        RelatedTitles::Context ctx = RelatedTitles::contextOf(current, {});
        ctx.genreFrequency = {{QStringLiteral("drama"), 40}, {QStringLiteral("crime"), 20}};
        ctx.poolSize = 100;

        Movie three = titled(2, QStringLiteral("Three"));
        three.genres = QStringList{"drama", "crime", "thriller"};
        QCOMPARE(RelatedTitles::scoreCandidate(three, ctx), 11622 + RelatedTitles::tieBreak(three));

        // Both candidates share the same two genres; this one has four others instead of one. The
        // score drops from 11622 to 9756, so unshared genres count against a candidate.
        Movie six = titled(3, QStringLiteral("Six"));
        six.genres = QStringList{"drama", "crime", "a", "b", "c", "d"};
        QCOMPARE(RelatedTitles::scoreCandidate(six, ctx), 9756 + RelatedTitles::tieBreak(six));
    }

    void tieBreak()
    {
        Movie m = titled(1, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        m.rating = 7.3;
        m.isTrending = true;
        QCOMPARE(RelatedTitles::tieBreak(m), 71);
        m.title = QString(70, QLatin1Char('x'));
        m.rating = 20;
        // The same movie is used again, so the trending flag is cleared before the new-release
        // flag is set; otherwise both flags could enter the sum.
        m.isTrending = false;
        m.isNewRelease = true;
        QCOMPARE(RelatedTitles::tieBreak(m), 0 + 40 + 1);
    }

    void pickLimits()
    {
        // The pool holds the current title itself, four sequels with ids 1 to 4 and three films by
        // the same director with ids 10 to 12, enough to run into both limits.
        Movie current = titled(100, QStringLiteral("Night Harbor"));
        current.director = QStringLiteral("Jane Doe");
        current.genres = QStringList{"drama", "crime"};
        QList<Movie> pool{current};
        for (int i = 1; i <= 4; ++i)
            pool.append(titled(i, QStringLiteral("Night Harbor %1").arg(i)));
        for (int i = 0; i < 3; ++i) {
            // Letters tell these films apart because a closing digit would be dropped from the
            // franchise key, as it is for the numbered sequels.
            Movie m = titled(10 + i, QStringLiteral("Director Film %1").arg(QChar(u'A' + i)));
            m.director = QStringLiteral("Jane Doe");
            m.genres = QStringList{"drama"};
            pool.append(m);
        }
        const QList<Movie> picked = RelatedTitles::computeRelated(current, pool);
        int franchise = 0;
        int director = 0;
        for (const Movie &m : picked) {
            // A comparison adds 0 or 1. The sequels have no director and the director's films have
            // another key, so no picked title other than the current one could count in both sums.
            franchise += RelatedTitles::franchiseKey(m) == QLatin1String("nightharbor");
            director += m.director == QLatin1String("Jane Doe");
        }
        // The fourth sequel stays out even though the list has room, so the franchise limit is not
        // lifted when the list is filled up.
        QCOMPARE(franchise, 3);
        // Fewer than nine after the first pass, so the third film of the director joins.
        QCOMPARE(director, 3);
        // Three sequels and three films make six. Had the current title been picked, it would have
        // counted in both sums and the size would fall short of them.
        QCOMPARE(picked.size(), 6);
        // The sequels are alike but for id and final digit, and the first of them in the pool
        // leads the list.
        QCOMPARE(picked.first().id, 1);
    }

    void neverTwice()
    {
        // The current title has id 0, the same as the "zero" movie below, to show that a candidate
        // with the current id is left out even when its title would match the franchise.
        Movie current = titled(0, QStringLiteral("Night Harbor"));
        Movie same = titled(7, QStringLiteral("Night Harbor 2"));
        // A title of punctuation only gives no words to build a key from. It qualifies through its
        // two genres, and the empty key must neither drop it nor list it twice.
        Movie noKey = titled(8, QStringLiteral("!!!"));
        noKey.genres = QStringList{"drama", "crime"};
        current.genres = QStringList{"drama", "crime"};
        Movie zero = titled(0, QStringLiteral("Night Harbor 5"));
        // The same title in two rows is one pool entry.
        const QList<Movie> pool = RelatedTitles::poolOf({{same, noKey, zero}, {same, noKey}});
        // Five entries in two rows come down to the ids 7, 8 and 0. The id 0 movie still counts
        // here, as it is computeRelated() that leaves it out.
        QCOMPARE(pool.size(), 3);
        const QList<Movie> picked = RelatedTitles::computeRelated(current, pool);
        QList<qint64> ids;
        for (const Movie &m : picked)
            ids << m.id;
        // A title without a title key is still listed once; id 0 is the current title's own.
        QCOMPARE(ids, (QList<qint64>{7, 8}));
    }

    // ---- information and cast ----
    void information()
    {
        Movie m = titled(1, QStringLiteral("x"));
        m.imdbScore = QStringLiteral("7.8");
        QList<TitleInfo::InfoEntry> e = TitleInfo::informationOf(m);
        // A film has six entries even when nearly every field is empty, so the positions used
        // below stay fixed.
        QCOMPARE(e.size(), 6);
        QCOMPARE(e.at(0).value, QStringLiteral("—"));
        QCOMPARE(e.at(1).value, QStringLiteral("—"));
        QCOMPARE(e.at(4).label, QStringLiteral("ژانرها"));
        // Missing values usually show a dash, but the genres entry stays empty.
        QCOMPARE(e.at(4).value, QString());
        // The score keeps its own digits while the fixed "out of ten" part is in Persian digits.
        QCOMPARE(e.at(5).value, QStringLiteral("7.8 / ۱۰"));

        m.isSeries = true;
        m.totalEpisodes = 24;
        m.isAiring = true;
        e = TitleInfo::informationOf(m);
        // The episode count and airing state are appended after the first six entries, so the
        // earlier indexes do not move.
        QCOMPARE(e.size(), 8);
        QCOMPARE(e.at(6).value, QStringLiteral("۲۴"));
        QCOMPARE(e.at(6).glyph, 0xE45C);
        QCOMPARE(e.at(7).value, QStringLiteral("در حال پخش"));
        QCOMPARE(e.at(7).glyph, 0xE46F);
        // imdbScore is optional; once reset, its entry remains at index 5 with a dash instead of
        // disappearing.
        m.imdbScore.reset();
        QCOMPARE(TitleInfo::informationOf(m).at(5).value, QStringLiteral("—"));
    }

    void headerTexts()
    {
        Movie m = titled(1, QStringLiteral("x"));
        m.rating = 7.46;
        // 7.46 is rounded to one decimal place. The stacked header shows 8.4 for the same movie,
        // so the two functions must not be swapped for each other.
        QCOMPARE(TitleInfo::desktopImdbOf(m), QStringLiteral("7.5"));
        QCOMPARE(TitleInfo::stackedImdbOf(m), QStringLiteral("8.4"));
        m.rating = 0;
        QCOMPARE(TitleInfo::desktopImdbOf(m), QStringLiteral("8.0"));
        m.genres = QStringList{};
        // The single genre text is no substitute for the list: with an empty list there are no
        // chips.
        m.genre = QStringLiteral("Drama");
        QVERIFY(TitleInfo::genreChipsOf(m).isEmpty());
        // No backdrop is set on this movie, so the poster address serves instead.
        m.posterUrl = QStringLiteral("p");
        QCOMPARE(TitleInfo::backdropSourceOf(m), QStringLiteral("p"));
        m.isSeries = true;
        m.isAiring = true;
        m.totalEpisodes = 12;
        m.year = QStringLiteral("2024");
        m.duration = 45;
        m.country = QStringLiteral("Iran");
        // The order of the facts is part of the check. Year, episodes and minutes are turned into
        // Persian digits, while the country passes unchanged.
        QCOMPARE(TitleInfo::desktopFactsOf(m),
                 (QStringList{"سریال", "۲۰۲۴", "در حال پخش", "۱۲ قسمت", "۴۵ دقیقه", "Iran"}));
    }

    void castReading()
    {
        // The maps vary the forms an answer can take: an id as a number, as text, as text with
        // blanks or as no number at all, and the part under "role" or "character".
        const QList<QJsonObject> maps{
            QJsonObject{{QStringLiteral("id"), 12}, {QStringLiteral("name"), QStringLiteral("Sara")}, {QStringLiteral("role"), QStringLiteral("Lead")}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("0")}, {QStringLiteral("name"), QStringLiteral("Ali")}, {QStringLiteral("character"), QStringLiteral("Reza")}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("x")}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral(" 7 ")}, {QStringLiteral("name"), QStringLiteral("Nima")}, {QStringLiteral("initial"), QStringLiteral("N")}},
        };
        const QList<TitleInfo::CastMember> cast = TitleInfo::castFromAnswer(maps);
        QCOMPARE(cast.at(0), (TitleInfo::CastMember{"Sara", "Lead", "S"}));
        // With no "role" in the map, "character" fills the part; the initial is the first letter
        // of the name.
        QCOMPARE(cast.at(1), (TitleInfo::CastMember{"Ali", "Reza", "A"}));
        // A map without a name still gives a member, with empty texts and a fixed Persian letter
        // as initial.
        QCOMPARE(cast.at(2), (TitleInfo::CastMember{"", "", "ن"}));
        QCOMPARE(cast.at(3).initial, QStringLiteral("N"));
        // An id that is no number becomes 0 instead of being skipped, so the ids stay in step with
        // the cast list by index; " 7 " is read as 7 despite the blanks.
        QCOMPARE(TitleInfo::castIdsFromAnswer(maps), (QList<qint64>{12, 0, 0, 7}));
    }
};

// This macro defines a main() of its own, so the tests here must be built as a program separate
// from the text direction tests.
QTEST_GUILESS_MAIN(TestTitleRules)
#include "test_title_rules.moc"
