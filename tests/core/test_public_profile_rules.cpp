// The public profile's pure rules: the Jalali date of a server time stamp, the text of a reel's
// view count, and which continue-watching rows the watched tab keeps, with what progress and in
// which order.
#include "features/profile/domain/public_profile_rules.h"
#include "foundation/persian_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace Rules = PublicProfileRules;

namespace {

// Text that does not parse gives an empty object rather than an error, so a typo in a row's JSON
// shows up as missing fields in the comparisons below.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// Qt Test pairs a slot with its `_data` twin: the twin fills the table, then the slot runs once
// per row and fetches the columns by name. A renamed column therefore has to change in both
// places. The class has no members, so no test depends on another's result.
class TestPublicProfileRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jalaliDateText_data()
    {
        // Both columns are text. An empty `expected` is the answer for a stamp that gives no date,
        // so bad input yields an empty string and not a partial date.
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("date and time") << "2024-05-01 12:30:00" << "۱۲ اردیبهشت ۱۴۰۳";
        // Only a leap year has a 30th of Esfand. 1403 is one, so 20 March 2025 is still its last
        // day and the next row, one day later, starts 1404.
        QTest::newRow("last day of the year") << "2025-03-20" << "۳۰ اسفند ۱۴۰۳";
        QTest::newRow("new year") << "2025-03-21" << "۱ فروردین ۱۴۰۴";
        QTest::newRow("with T and zone") << "2025-03-21T08:00:00Z" << "۱ فروردین ۱۴۰۴";
        QTest::newRow("first supported year") << "1900-01-01" << "۱۱ دی ۱۲۷۸";
        // 1 Esfand 1402 falls on 20 February 2024, so the 29th is nine days later, the 10th.
        QTest::newRow("leap day") << "2024-02-29" << "۱۰ اسفند ۱۴۰۲";
        QTest::newRow("zeros") << "0000-00-00 00:00:00" << "";
        // The accepted years run from 1900 to 2199. This row and the next stand just outside
        // either end, while 1900-01-01 above is the first day inside.
        QTest::newRow("year 1899") << "1899-12-31" << "";
        QTest::newRow("year 2200") << "2200-01-01" << "";
        QTest::newRow("month 13") << "2024-13-01" << "";
        QTest::newRow("day 40") << "2024-02-40" << "";
        QTest::newRow("two parts") << "2024-05" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("words") << "yesterday" << "";
    }
    void jalaliDateText()
    {
        QFETCH(QString, stamp);
        QFETCH(QString, expected);
        QCOMPARE(PersianUtils::jalaliDateText(stamp), expected);
    }

    // Checks the conversion below the text layer, where a refused date is an empty result instead
    // of an empty string. A month of 0, a day of 32 and the year 1899 are all refused.
    void gregorianToJalaliBounds()
    {
        // The last supported day. The parentheses around the braced value are needed because the
        // macro would otherwise split its arguments at the commas inside the braces.
        QCOMPARE(PersianUtils::gregorianToJalali(2199, 12, 31), (PersianUtils::JalaliDate{1578, 10, 10}));
        QVERIFY(!PersianUtils::gregorianToJalali(2024, 0, 1));
        QVERIFY(!PersianUtils::gregorianToJalali(2024, 1, 32));
        QVERIFY(!PersianUtils::gregorianToJalali(1899, 12, 31));
    }

    void formatViews_data()
    {
        // The column holds a raw JSON value, so numbers, numeric text and null all reach the
        // formatter in the form a reply could carry them.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("950") << QJsonValue(950) << "۹۵۰ بازدید";
        // 1500 / 1000 = 1.5. The digits become Persian while the point and the K stay Latin. One
        // decimal is kept even when it is zero, as the next row shows.
        QTest::newRow("1500") << QJsonValue(1500) << "۱.۵K بازدید";
        QTest::newRow("two million") << QJsonValue(2000000) << "۲.۰M بازدید";
        QTest::newRow("text") << QJsonValue(QStringLiteral("1500")) << "۱.۵K بازدید";
        // The fraction is cut before the size is judged: 999.9 becomes 999 and stays below the K
        // form, where rounding up would have reached 1000.
        QTest::newRow("fraction truncated") << QJsonValue(999.9) << "۹۹۹ بازدید";
        // A default-constructed `QJsonValue` is null, and null reads as zero views.
        QTest::newRow("missing") << QJsonValue() << "۰ بازدید";
    }
    void formatViews()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(Rules::formatViews(value), expected);
    }

    // Pins how tolerant each small reader is. They differ on purpose-relevant points: an
    // unreadable id is no id, an unreadable count is 0, and a flag is stricter than either about
    // text.
    void readers()
    {
        QCOMPARE(Rules::idOf(QJsonValue(7)), std::optional<qint64>(7));
        QCOMPARE(Rules::idOf(QJsonValue(QStringLiteral("12"))), std::optional<qint64>(12));
        QCOMPARE(Rules::idOf(QJsonValue(QStringLiteral("abc"))), std::nullopt);
        // A fractional number is refused as an id, not truncated to 2, which would point at
        // another record.
        QCOMPARE(Rules::idOf(QJsonValue(2.5)), std::nullopt);
        QCOMPARE(Rules::countOf(QJsonValue(QStringLiteral("12"))), 12);
        QCOMPARE(Rules::countOf(QJsonValue(QStringLiteral("x"))), 0);
        QVERIFY(Rules::strictFlag(QJsonValue(true)));
        QVERIFY(Rules::strictFlag(QJsonValue(1)));
        // Text "1" is not a set flag here, although the id and count readers accept numeric text.
        QVERIFY(!Rules::strictFlag(QJsonValue(QStringLiteral("1"))));
        // "self" is answered with "follow", while "requested" passes through unchanged.
        QCOMPARE(Rules::followStatusOf(QStringLiteral("self")), QStringLiteral("follow"));
        QCOMPARE(Rules::followStatusOf(QStringLiteral("requested")), QStringLiteral("requested"));
    }

    // Which rows count as watched and the progress each shows; `total` completes a series
    // whose length was a guess, as the title's details would.
    void watchedRows_data()
    {
        // `progress` is a fraction from 0 to 1, unlike the `progress` field inside the JSON, which
        // is a percentage. `total` 0 means the row has no second stage, and `progressAfterTotal`
        // is then not looked at.
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("qualifies");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("needsTotal");
        QTest::addColumn<int>("total");
        QTest::addColumn<double>("progressAfterTotal");
        QTest::newRow("quarter of an hour of a film") << R"({"id":1,"position":1000,"duration":7000})" << true << 1000.0 / 7000 << false << 0 << 0.0;
        // The fraction comes from position and length, 300 / 5400 = about 0.056, and not from the
        // 10 percent sent beside them.
        QTest::newRow("five minutes at ten percent") << R"({"id":1,"position":300,"duration":5400,"progress":10})" << false << 300.0 / 5400 << false << 0 << 0.0;
        // 95 percent shows as a full bar, but without a positive length the row does not qualify.
        // The next row differs only in its length of 60 and does.
        QTest::newRow("95 percent without a length") << R"({"id":1,"position":0,"duration":0,"progress":95})" << false << 1.0 << false << 0 << 0.0;
        QTest::newRow("95 percent of a minute") << R"({"id":1,"position":0,"duration":60,"progress":95})" << true << 1.0 << false << 0 << 0.0;
        QTest::newRow("completed") << R"({"id":1,"position":5,"duration":7000,"is_completed":1})" << true << 1.0 << false << 0 << 0.0;
        // The text flag is ignored, so the row falls back to 5 / 7000 and does not qualify.
        QTest::newRow("completed as text does not count") << R"({"id":1,"position":5,"duration":7000,"is_completed":"1"})" << false << 5.0 / 7000 << false << 0 << 0.0;
        QTest::newRow("position as text") << R"({"id":1,"position":" 950 ","duration":"7000"})" << true << 950.0 / 7000 << false << 0 << 0.0;
        // The episode stands at 950 / 2500 = 0.38, and one episode of ten makes that 0.038 of the
        // series.
        QTest::newRow("series of ten, one episode begun")
            << R"({"id":5,"is_series":1,"total_episodes":10,"episodes":[{"position":950,"duration":2500,"progress":38}]})" << true << 0.038 << false << 0 << 0.0;
        // An episode at 96 percent with a length counts as complete beside the flagged one: 2 / 10
        // = 0.2. The total is accepted as text.
        QTest::newRow("series of ten, two complete")
            << R"({"id":5,"is_series":1,"total_episodes":"10","episodes":[{"is_completed":1},{"progress":96,"duration":10}]})" << true << 0.2 << false << 0 << 0.0;
        // With no total, the two listed episodes serve as the length, so one complete gives 1 / 2.
        // Once the total of ten is known, the same episode gives 1 / 10.
        QTest::newRow("length guessed, then ten")
            << R"({"id":5,"is_series":true,"episodes":[{"is_completed":1},{"position":0,"duration":2500}]})" << true << 0.5 << true << 10 << 0.1;
        // The guess shows 0.5, the 50 percent sent with the episode. With eight episodes the
        // result is the position's share instead: 1000 / 4000 = 0.25, and 0.25 / 8 = 0.03125.
        QTest::newRow("best episode, then eight")
            << R"({"id":5,"is_series":1,"episodes":[{"position":1000,"duration":4000,"progress":50}]})" << true << 0.5 << true << 8 << 0.03125;
        // Nothing to guess a length from, so the progress is 0 and no total is asked for.
        QTest::newRow("series without episodes")
            << R"({"id":5,"is_series":1})" << false << 0.0 << false << 0 << 0.0;
    }
    void watchedRows()
    {
        QFETCH(QString, row);
        QFETCH(bool, qualifies);
        QFETCH(double, progress);
        QFETCH(bool, needsTotal);
        QFETCH(int, total);
        QFETCH(double, progressAfterTotal);
        // The empty second argument stands for no lookup of known totals, so a series without a
        // total keeps its guessed length.
        const QList<QJsonObject> enriched = Rules::enrichWatched({json(row.toUtf8().constData())}, {});
        QCOMPARE(enriched.size(), 1);
        QJsonObject item = enriched.first();
        QCOMPARE(Rules::qualifiesAsWatched(item), qualifies);
        // An absolute tolerance absorbs the rounding of the divisions and also works where the
        // expected value is 0.
        QVERIFY2(qAbs(item.value(QStringLiteral("watch_progress")).toDouble() - progress) < 1e-9,
                 qPrintable(QString::number(item.value(QStringLiteral("watch_progress")).toDouble())));
        // Of the two rows with a guessed length, only the one whose `is_series` is the number 1 is
        // expected in this list. The one that sends `true` carries the `_needs_total` mark but is
        // not listed.
        QCOMPARE(Rules::seriesNeedingTotals({item}).size(), needsTotal && item.value(QStringLiteral("is_series")).isDouble() ? 1 : 0);
        QCOMPARE(item.value(QStringLiteral("_needs_total")).toBool(), needsTotal);
        if (total > 0) {
            // Changes `item` in place, so the checks of the guessed state have to come before it.
            Rules::applySeriesTotal(item, total);
            QVERIFY(qAbs(item.value(QStringLiteral("watch_progress")).toDouble() - progressAfterTotal) < 1e-9);
            QCOMPARE(item.value(QStringLiteral("total_episodes")).toInteger(), total);
            QCOMPARE(item.value(QStringLiteral("_needs_total")).toBool(), false);
        }
    }

    // A total the details cache already knows is taken without a request.
    void knownTotalTakenFromTheCache()
    {
        const QJsonObject row = json(R"({"id":"9","is_series":1,"episodes":[{"is_completed":1}]})");
        // The row's id is the text "9", yet the lookup receives the number 9. One complete episode
        // of four then gives 0.25.
        const QList<QJsonObject> enriched = Rules::enrichWatched({row}, [](qint64 id) { return id == 9 ? 4 : 0; });
        QCOMPARE(enriched.first().value(QStringLiteral("total_episodes")).toInteger(), 4);
        QCOMPARE(enriched.first().value(QStringLiteral("watch_progress")).toDouble(), 0.25);
        QVERIFY(Rules::seriesNeedingTotals(enriched).isEmpty());
    }

    void newestFirstWithoutStampsLast()
    {
        // The rows without a stamp stand first and last in the input, so the result shows both
        // that they move behind the stamped ones and that they keep their own order, 1 before 4.
        const QList<QJsonObject> rows = {json(R"({"id":1})"), json(R"({"id":2,"last_watched_at":"2024-01-02 10:00:00"})"),
                                         json(R"({"id":3,"last_watched_at":"2024-03-01 09:00:00"})"), json(R"({"id":4})")};
        QList<qint64> order;
        for (const QJsonObject &row : Rules::enrichWatched(rows, {}))
            order.append(row.value(QStringLiteral("id")).toInteger());
        QCOMPARE(order, (QList<qint64>{3, 2, 1, 4}));
    }

    // `watch_progress` is already a fraction and is used as it is, while `progress` is a
    // percentage, so 40 becomes 0.4. A percentage sent as text gives no progress at all.
    void tileProgress()
    {
        QCOMPARE(Rules::tileProgress(json(R"({"watch_progress":0.4})")), std::optional<double>(0.4));
        QCOMPARE(Rules::tileProgress(json(R"({"progress":40})")), std::optional<double>(0.4));
        QCOMPARE(Rules::tileProgress(json(R"({"progress":"40"})")), std::nullopt);
    }
};

// Runs the tests on a `QCoreApplication`, without a display. The moc include after it is needed
// because the `Q_OBJECT` class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestPublicProfileRules)
#include "test_public_profile_rules.moc"
