#include "foundation/json_read.h"

#include <QTest>

class TestJsonRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
        QTest::newRow("numeric text") << QByteArray("\" 42 \"") << " 42 " << qint64(42) << 42.0 << false;
        QTest::newRow("decimal text") << QByteArray("\"8.9\"") << "8.9" << qint64(8) << 8.9 << false;
        QTest::newRow("text one") << QByteArray("\"1\"") << "1" << qint64(1) << 1.0 << true;
        QTest::newRow("persian text") << QByteArray("\"سلام\"") << "سلام" << qint64(0) << 0.0 << false;
        QTest::newRow("true") << QByteArray("true") << "true" << qint64(0) << 0.0 << true;
        QTest::newRow("false") << QByteArray("false") << "false" << qint64(0) << 0.0 << false;
        QTest::newRow("null") << QByteArray("null") << "" << qint64(0) << 0.0 << false;
        QTest::newRow("object") << QByteArray("{\"a\":1}") << "" << qint64(0) << 0.0 << false;
        QTest::newRow("list") << QByteArray("[1]") << "" << qint64(0) << 0.0 << false;
    }

    void readers()
    {
        QFETCH(QByteArray, json);
        const auto v = JsonRead::parse(json);
        QVERIFY(v.has_value());
        QTEST(JsonRead::text(*v), "text");
        QTEST(JsonRead::integer(*v), "integer");
        QTEST(JsonRead::number(*v), "number");
        QTEST(JsonRead::flag(*v), "flag");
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
