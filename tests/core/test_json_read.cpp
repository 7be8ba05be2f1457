/*
 * Pins down how the lenient JSON readers convert a value and when they fall back. Two tests are
 * table-driven: a _data slot fills the rows, and Qt Test runs the slot of the same name once per
 * row. The first table goes through parse and hands the resulting value to the text, integer,
 * number and flag readers, while the second feeds doubles straight to integerFrom. The other slots
 * cover explicit defaults, what parse accepts and how numbers are written as text.
 */
#include "foundation/json_read.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
}

class TestJsonRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row holds one JSON text and the result expected from all four readers without an
    // explicit default, so a fallback shows up as empty text, 0, 0.0 or false. Cells must follow
    // the column order and types.
    void readers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("flag");
        QTest::newRow("int") << QByteArray("12") << "12" << qint64(12) << 12.0 << true;
        QTest::newRow("zero") << QByteArray("0") << "0" << qint64(0) << 0.0 << false;
        QTest::newRow("decimal") << QByteArray("7.5") << "7.5" << qint64(7) << 7.5 << true;
        QTest::newRow("95.0 reads as 95") << QByteArray("95.0") << "95" << qint64(95) << 95.0 << true;
        // The numeric readers ignore the surrounding spaces, while the text reader keeps them. The
        // flag is false although a JSON number 42 would give true: being nonzero does not count
        // for text.
        QTest::newRow("numeric text") << QByteArray("\" 42 \"") << " 42 " << qint64(42) << 42.0 << false;
        QTest::newRow("decimal text") << QByteArray("\"8.9\"") << "8.9" << qint64(8) << 8.9 << false;
        QTest::newRow("text one") << QByteArray("\"1\"") << "1" << qint64(1) << 1.0 << true;
        QTest::newRow("persian text") << QByteArray("\"سلام\"") << "سلام" << qint64(0) << 0.0 << false;
        // A boolean has a text form but no numeric one, so true reads as 0, not 1.
        QTest::newRow("true") << QByteArray("true") << "true" << qint64(0) << 0.0 << true;
        QTest::newRow("false") << QByteArray("false") << "false" << qint64(0) << 0.0 << false;
        QTest::newRow("null") << QByteArray("null") << "" << qint64(0) << 0.0 << false;
        QTest::newRow("object") << QByteArray("{\"a\":1}") << "" << qint64(0) << 0.0 << false;
        QTest::newRow("list") << QByteArray("[1]") << "" << qint64(0) << 0.0 << false;
        // Beyond the 64-bit range a number is no integer: the fallback, never a wrapped value.
        QTest::newRow("1e19") << QByteArray("1e19") << "1e+19" << qint64(0) << 1e19 << true;
        QTest::newRow("-1e19") << QByteArray("-1e19") << "-1e+19" << qint64(0) << -1e19 << true;
        // This double is exactly 2^63, one more than the largest qint64, so the integer falls back
        // to 0. The text has just enough digits to identify the double, padded with zeros, hence
        // 6000 at the end and not 5808.
        QTest::newRow("2^63") << QByteArray("9.2233720368547758e18") << "9223372036854776000" << qint64(0)
                              << 9223372036854775808.0 << true;
        QTest::newRow("2^63 as text") << QByteArray("\"9223372036854775808\"") << "9223372036854775808" << qint64(0)
                                      << 9223372036854775808.0 << false;
        QTest::newRow("1e19 as text") << QByteArray("\"1e19\"") << "1e19" << qint64(0) << 1e19 << false;
        // The integer must come from the digits themselves. Through a double this text would round
        // up to 2^63, leave the range and read as 0.
        QTest::newRow("int64 max as text") << QByteArray("\"9223372036854775807\"") << "9223372036854775807"
                                           << std::numeric_limits<qint64>::max() << 9223372036854775808.0 << false;
        // 2^53+1 has no exact double: the number reader gives 9007199254740992, but the integer
        // must still end in 993.
        QTest::newRow("2^53+1 as text") << QByteArray("\"9007199254740993\"") << "9007199254740993"
                                        << qint64(9007199254740993) << 9007199254740992.0 << false;
        QTest::newRow("-0.0") << QByteArray("-0.0") << "0" << qint64(0) << -0.0 << false;
        QTest::newRow("persian digits") << QByteArray("\"۱۲\"") << "۱۲" << qint64(0) << 0.0 << false;
    }

    void readers()
    {
        QFETCH(QByteArray, json);
        const auto v = JsonRead::parse(json);
        // A failed QVERIFY leaves the slot, so the lines below do not dereference an empty
        // optional.
        QVERIFY(v.has_value());
        QTEST(JsonRead::text(*v), "text");
        QTEST(JsonRead::integer(*v), "integer");
        QTEST(JsonRead::number(*v), "number");
        QTEST(JsonRead::flag(*v), "flag");
    }

    void integerFrom_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<std::optional<qint64>>("whole");     // Fraction::Refuse
        QTest::addColumn<std::optional<qint64>>("truncated"); // Fraction::Truncate
        const std::optional<qint64> none;
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("12") << 12.0 << std::optional<qint64>(12) << std::optional<qint64>(12);
        QTest::newRow("1.5") << 1.5 << none << std::optional<qint64>(1);
        QTest::newRow("-1.5") << -1.5 << none << std::optional<qint64>(-1);
        QTest::newRow("-0.0") << -0.0 << std::optional<qint64>(0) << std::optional<qint64>(0);
        QTest::newRow("1e19") << 1e19 << none << none;
        QTest::newRow("-1e19") << -1e19 << none << none;
        // (double)INT64_MAX is 2^63 itself, one past the range.
        QTest::newRow("2^63") << 9.2233720368547758e18 << none << none;
        // Just below 2^63 doubles lie 1024 apart, so this literal becomes 2^63 - 1024, which still
        // fits.
        QTest::newRow("largest below 2^63") << 9.2233720368547748e18 << std::optional<qint64>(9223372036854774784)
                                            << std::optional<qint64>(9223372036854774784);
        // The lower bound is inclusive, as -2^63 is both an exact double and a valid qint64. The
        // next double down is 2048 away, which is the row below.
        QTest::newRow("-2^63") << -9223372036854775808.0 << std::optional<qint64>(kMin) << std::optional<qint64>(kMin);
        QTest::newRow("-2^63 - 2048") << -9223372036854777856.0 << none << none;
        QTest::newRow("2^53") << 9007199254740992.0 << std::optional<qint64>(9007199254740992)
                              << std::optional<qint64>(9007199254740992);
        // NaN compares false with everything, so a check that only rejects values too small or too
        // large would let it through.
        QTest::newRow("NaN") << inf - inf << none << none;
        QTest::newRow("+inf") << inf << none << none;
        QTest::newRow("-inf") << -inf << none << none;
    }

    // The fallback -7 appears in no row as a converted value, so it cannot be mistaken for one.
    void integerFrom()
    {
        QFETCH(double, value);
        QFETCH(std::optional<qint64>, truncated);
        QTEST(JsonRead::integerFrom(value), "whole");
        QCOMPARE(JsonRead::integerFrom(value, JsonRead::Fraction::Truncate), truncated);
        // The lenient reader goes through the same conversion and falls back where it refuses.
        QCOMPARE(JsonRead::integer(QJsonValue(value), -7), truncated.value_or(-7));
    }

    void defaultsApply()
    {
        QCOMPARE(JsonRead::integer(QJsonValue(QStringLiteral("abc")), -1), -1);
        QCOMPARE(JsonRead::text(QJsonValue(QJsonValue::Undefined), QStringLiteral("x")), QStringLiteral("x"));
        QCOMPARE(JsonRead::number(QJsonValue(), 2.5), 2.5);
    }

    void parseAcceptsTopLevelScalars()
    {
        QCOMPARE(JsonRead::parse("\"x\"")->toString(), QStringLiteral("x"));
        QVERIFY(JsonRead::parse("null")->isNull());
        QCOMPARE(JsonRead::parse(" 3 ")->toDouble(), 3.0);
        QVERIFY(JsonRead::parse("{\"a\":[1,2]}")->isObject());
        QVERIFY(!JsonRead::parse("").has_value());
        // Wrapped in brackets this would be a valid two-element list, but as a top-level text it
        // must be refused.
        QVERIFY(!JsonRead::parse("1,2").has_value());
        QVERIFY(!JsonRead::parse("{\"a\":").has_value());
        QVERIFY(!JsonRead::parse("<html>").has_value());
    }

    void numberText()
    {
        QCOMPARE(JsonRead::numberText(3.0), QStringLiteral("3"));
        QCOMPARE(JsonRead::numberText(0.1), QStringLiteral("0.1"));
        QCOMPARE(JsonRead::numberText(-2.25), QStringLiteral("-2.25"));
    }
};

QTEST_GUILESS_MAIN(TestJsonRead)
#include "test_json_read.moc"
