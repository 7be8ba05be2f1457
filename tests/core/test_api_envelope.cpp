/*
 * Checks how ApiService turns the bytes of a server reply into data or into a Persian message for
 * the user. decodeBody makes text from the bytes, unwrap takes the data out of the JSON envelope
 * or throws, and friendlyError words the failures of the connection itself. The unwrap tests go
 * through outcome, which folds data and error messages into one string, so a single table can
 * expect either. Further tests cover removing the token from log text, cleaning search queries and
 * the helpers that check the shape of the data.
 */
#include "data/api/api_service.h"
#include "json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Runs unwrap and gives the message of the ApiException, or "data:" and the data as JSON.
QString outcome(int status, const QString &body)
{
    try {
        const QJsonValue data = ApiService::unwrap(status, body);
        // Handled apart because an undefined value becomes null when put in a JSON array, and "no
        // data" would then look the same as "null data".
        if (data.isUndefined())
            return QStringLiteral("data:undefined");
        // QJsonDocument takes only an array or an object at the top, so the value is wrapped in an
        // array and the outer brackets are cut off again: 5 becomes [5], then 5.
        return QStringLiteral("data:")
            + QString::fromUtf8(QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    } catch (const ApiException &e) {
        // Gives the bare message, without the prefix that toString() adds. Any other exception
        // type is not caught and fails the test.
        return e.message();
    }
}

QString repeated(const QString &unit, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += unit;
    return s;
}

} // namespace

class TestApiEnvelope : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unwrap_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");

        const QString envelope = JS({"status":"success","message":"ok","data":{"id":5}});
        QTest::newRow("success") << 200 << envelope << JS(data:{"id":5});
        QTest::newRow("no data") << 200 << JS({"status":"success"}) << "data:undefined";
        QTest::newRow("null data") << 200 << JS({"status":"success","data":null}) << "data:null";
        // Only the exact text "error" marks a failure. Other texts, numbers, a missing status and
        // even "Error" with a capital count as success.
        QTest::newRow("other status text counts as success") << 200 << JS({"status":"ok","data":1}) << "data:1";
        QTest::newRow("numeric status counts as success") << 200 << JS({"status":1,"data":[1]}) << "data:[1]";
        QTest::newRow("no status counts as success") << 200 << JS({"data":"x"}) << JS(data:"x");
        // An empty body has its own message, and for status 500 that message also carries the
        // status number.
        QTest::newRow("empty 200") << 200 << "" << "سرور پاسخ خالی برگرداند. لطفاً debug.php را اجرا کنید.";
        QTest::newRow("empty 500") << 500 << ""
                                   << "سرور پاسخ خالی برگرداند (HTTP 500). ممکن است PHP روی سرور نصب نباشد یا مسیر اشتباه باشد.";
        // PHP warnings can be printed ahead of the JSON. The envelope must still be found inside
        // the text, with whatever stands before or after it dropped.
        QTest::newRow("warning prefix")
            << 200 << "<br />\n<b>Warning</b>: Undefined index x in api.php on line 3<br />\n" + envelope
            << JS(data:{"id":5});
        QTest::newRow("trailing text") << 200 << envelope + "\n<!-- 0.02s --> done" << JS(data:{"id":5});
        // The list is picked out of the text too, but the top level must be an object, so the
        // result is the message about structure and not the one about an unreadable reply.
        QTest::newRow("list before object") << 200 << "notice [1,2] tail" << "ساختار پاسخ نامعتبر است";
        // The server's own message wins over a general one for the HTTP status.
        QTest::newRow("error envelope 404") << 404 << JS({"status":"error","message":"کاربر یافت نشد"})
                                            << "کاربر یافت نشد";
        QTest::newRow("error envelope 200 no message") << 200 << JS({"status":"error"}) << "خطای ناشناخته";
        QTest::newRow("error envelope null message") << 200 << JS({"status":"error","message":null})
                                                     << "خطای ناشناخته";
        // A message that is not text is still shown, as its text form, while a null one gives the
        // unknown-error wording.
        QTest::newRow("error envelope numeric message") << 200 << JS({"status":"error","message":42}) << "42";
        QTest::newRow("error status other case is success") << 200 << JS({"status":"Error","data":2}) << "data:2";
        // A good envelope does not rescue a failed request: with status 500 the data is dropped
        // and the HTTP error is reported.
        QTest::newRow("success envelope 500") << 500 << envelope << "خطای سرور (HTTP 500)";
        QTest::newRow("top-level list") << 200 << "[1,2]" << "ساختار پاسخ نامعتبر است";
        // The same body as the row above, but the failed status now takes precedence over the
        // wrong structure.
        QTest::newRow("top-level list 503") << 503 << "[1,2]" << "خطای سرور (HTTP 503)";
        QTest::newRow("top-level number") << 200 << "12" << "ساختار پاسخ نامعتبر است";
        QTest::newRow("top-level null") << 200 << "null" << "ساختار پاسخ نامعتبر است";
        // A PHP error page is shown as its text even with status 500, because it says more than
        // the number. Runs of white space and tags shrink to one space.
        QTest::newRow("html page 500")
            << 500 << "<!DOCTYPE html><html><body><h1>Fatal   error</h1>\n<p>Out of memory</p></body></html>"
            << "خطای PHP: Fatal error Out of memory";
        // Each tag turns into a space, which is why a space stands before the colon in the
        // expected text.
        QTest::newRow("html page 200") << 200 << "<b>Parse error</b>: syntax error" << "خطای PHP: Parse error : syntax error";
        // The lower-case doctype is not taken for an HTML page, so the body is quoted as plain
        // text with its tags.
        QTest::newRow("html markers are case sensitive") << 200 << "<!doctype html><p>x</p>"
                                                         << "پاسخ سرور نامعتبر است: <!doctype html><p>x</p>";
        QTest::newRow("plain text 503") << 503 << "Service Unavailable" << "خطای سرور (HTTP 503)";
        // Exactly 100 characters is the longest text quoted whole. The next row is cut to 100 and
        // gets dots, and its Persian letter shows that the limit counts characters, not UTF-8
        // bytes.
        QTest::newRow("plain text 100") << 200 << repeated("a", 100) << "پاسخ سرور نامعتبر است: " + repeated("a", 100);
        QTest::newRow("plain text 150") << 200 << repeated("ب", 150)
                                        << "پاسخ سرور نامعتبر است: " + repeated("ب", 100) + "...";
        // The limit of 200 applies after the tags are removed: this body is 207 characters long,
        // yet nothing is cut.
        QTest::newRow("html text 200 chars shown whole")
            << 200 << "<b>" + repeated("x", 200) + "</b>" << "خطای PHP: " + repeated("x", 200);
        QTest::newRow("html text 201 chars cut")
            << 200 << "<b>" + repeated("x", 201) + "</b>" << "خطای PHP: " + repeated("x", 200) + "...";
        // The object is never closed, so there is nothing to recover and the raw text is quoted,
        // trailing space included.
        QTest::newRow("broken json no recovery") << 200 << "{\"status\": " << "پاسخ سرور نامعتبر است: {\"status\": ";
    }

    void unwrap()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QTEST(outcome(status, body), "expected");
    }

    void recoveryIsLoggedOnce()
    {
        // Must come before the call. The test fails if this exact line is not logged, so a change
        // of wording in unwrap has to be made here too.
        QTest::ignoreMessage(QtInfoMsg,
                             "✅ _unwrap: recovered JSON from polluted response (PHP warning prefix stripped on frontend)");
        QCOMPARE(outcome(200, QStringLiteral("Warning: x\n{\"data\":3}")), QStringLiteral("data:3"));
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // "!" = the try fails
        const QByteArray persian = QStringLiteral("سلام").toUtf8();
        QTest::newRow("json without charset is utf-8") << QByteArray("application/json") << persian << "سلام";
        QTest::newRow("explicit utf-8") << QByteArray("text/html; charset=UTF-8") << persian << "سلام";
        QTest::newRow("quoted charset") << QByteArray("text/plain; charset=\"utf-8\"") << persian << "سلام";
        // Without a charset, text is read as Latin-1, where the byte e9 is é. JSON, in the first
        // row, defaults to UTF-8 instead.
        QTest::newRow("text without charset is latin-1")
            << QByteArray("text/html") << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9");
        QTest::newRow("no content type is latin-1") << QByteArray() << QByteArray("\xff") << QStringLiteral("\u00ff");
        // The bytes ff and fe cannot occur in UTF-8. Decoding must fail here and not put
        // replacement characters into the text.
        QTest::newRow("invalid utf-8") << QByteArray("application/json; charset=utf-8") << QByteArray("{\"a\":\"\xff\xfe\"}")
                                       << "!";
        // The UTF-16 byte order mark is already invalid as UTF-8, so the declared charset is held
        // to and no other encoding is tried.
        QTest::newRow("utf-16 declared as utf-8")
            << QByteArray("application/json; charset=utf-8")
            << QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(u"{\"a\":\"سلام\"}"), 2 * 11)
            << "!";
        // ASCII ends at 7f, so the byte 80 is an error and is not read as Latin-1.
        QTest::newRow("ascii with high byte") << QByteArray("text/plain; charset=us-ascii") << QByteArray("a\x80") << "!";
    }

    void decode()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        if (text == QLatin1String("!")) {
            QVERIFY_THROWS_EXCEPTION(TransportError, ApiService::decodeBody(contentType, body));
        } else {
            QCOMPARE(ApiService::decodeBody(contentType, body), text);
        }
    }

    void friendlyError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("timeout") << int(TransportError::Kind::Timeout)
                                 << "سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.";
        QTest::newRow("connection") << int(TransportError::Kind::Connection)
                                    << "اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.";
        // The network layer's own wording stays in the log: the message is Persian only.
        QTest::newRow("cancelled") << int(TransportError::Kind::Cancelled)
                                   << "خطای شبکه: ارتباط با سرور پیش از رسیدن پاسخ قطع شد.";
        QTest::newRow("undecodable") << int(TransportError::Kind::Undecodable) << "خطای شبکه: پاسخ سرور خوانا نبود.";
        QTest::newRow("other") << int(TransportError::Kind::Other) << "خطای شبکه: پاسخی از سرور دریافت نشد.";
    }

    void friendlyError()
    {
        QFETCH(int, kind);
        // The text "something broke" is in none of the expected messages, so the exact comparison
        // also proves that it does not reach the user.
        const ApiException e = ApiService::friendlyError(
            TransportError(static_cast<TransportError::Kind>(kind), QStringLiteral("something broke")));
        QTEST(e.message(), "message");
        QCOMPARE(e.toString(), QStringLiteral("ApiException: ") + e.message());
    }

    void redactRemovesToken()
    {
        ApiService api({ServerConfig(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("nivra")), nullptr, {}});
        api.setToken(QStringLiteral("s3cr3t+/="));
        // Holds the token twice, percent-encoded in the URL and plain after "Bearer". Its last
        // three characters change when encoded, so a search for one form alone would leave the
        // other behind.
        const QString raw = QStringLiteral(
            "Error transferring http://127.0.0.1:1/nivra/api.php?action=get_reels&token=s3cr3t%2B%2F%3D - server "
            "replied: Bad Gateway (Bearer s3cr3t+/=)");
        const QString clean = api.redact(raw);
        QVERIFY(!clean.contains(QLatin1String("s3cr3t")));
        // The parameter goes together with its name, while the action stays readable in the log.
        QVERIFY(!clean.contains(QLatin1String("token=")));
        QVERIFY(clean.contains(QLatin1String("action=get_reels")));
        // This value is not the token that was set, so the parameter is removed by its name. The
        // following & goes with it, leaving a well-formed query.
        QCOMPARE(api.redact(QStringLiteral("a?token=x&b=1")), QStringLiteral("a?b=1"));
    }

    void cleanSearchQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("cleaned");
        // Articles are dropped only when another word remains. Here, and in the row with nothing
        // but articles, removing them would leave an empty search.
        QTest::newRow("single The stays") << " The " << "The";
        QTest::newRow("the + word") << "the Matrix" << "Matrix";
        // Removing "the" must not leave a double space, and "of" is not an article, so it stays.
        QTest::newRow("articles inside") << "Lord  of the   Rings" << "Lord of Rings";
        QTest::newRow("persian") << "  ارباب   حلقه‌ها " << "ارباب حلقه‌ها";
        QTest::newRow("only articles") << "a An THE" << "a An THE";
        QTest::newRow("blank") << "   " << "";
    }

    void cleanSearchQuery()
    {
        QFETCH(QString, query);
        QTEST(ApiService::cleanSearchQuery(query), "cleaned");
    }

    void shapes()
    {
        const QJsonValue list = QJsonDocument::fromJson(JS([{"a":1}, 2, {"b":2}]).toUtf8()).array();
        // The stray 2 makes the strict reader throw, while objectsOnly skips it and keeps the two
        // objects. A value that is not a list gives an empty result from both.
        QVERIFY_THROWS_EXCEPTION(ApiFormatError, ApiService::listOfMaps(list));
        QCOMPARE(ApiService::objectsOnly(list).size(), 2);
        QVERIFY(ApiService::listOfMaps(QJsonValue(QStringLiteral("x"))).isEmpty());
        QVERIFY(ApiService::objectsOnly(QJsonObject{}).isEmpty());
        const QJsonObject fallback{{QStringLiteral("seasons"), QJsonArray()}};
        QCOMPARE(ApiService::mapOrDefault(QJsonValue(), fallback), fallback);
        try {
            ApiService::mapOrError(QJsonArray{}, QStringLiteral("فیلم یافت نشد"));
            // Needed because without it the test would pass when mapOrError returns normally.
            QFAIL("no exception");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("فیلم یافت نشد"));
        }
    }
};

QTEST_GUILESS_MAIN(TestApiEnvelope)
#include "test_api_envelope.moc"
