// The dev server against input that fault injection sent it: request lines that are not a
// method, a target and a version, and search texts holding a NUL.
#include "dev_server.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using namespace nivra::test;

namespace {

// The status line of the answer to one raw request.
QByteArray statusLineFor(quint16 port, const QByteArray &request)
{
    // Both failure texts returned below differ from any real status line, so the caller's QCOMPARE
    // fails and prints the reason.
    QTcpSocket socket;
    QByteArray got;
    // The answer may come in several pieces, so each one is appended until the line end is there.
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { got += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return "not connected";
    socket.write(request);
    // qWaitFor keeps the event loop turning, which readyRead needs to fill `got`.
    if (!QTest::qWaitFor([&] { return got.contains("\r\n"); }, 5000))
        return "no answer";
    // Here indexOf cannot give -1, as the wait ended on a line end: "HTTP/1.1 200 OK\r\n..."
    // yields its first 15 bytes.
    return got.left(got.indexOf("\r\n"));
}

// Without an HTTP answer `status` is 0, and a body that is not a JSON object leaves `envelope`
// empty.
struct Answer
{
    int status = 0;
    QJsonObject envelope;
};

Answer get(DevServerFixture &fx, const QString &action, const QString &encodedQuery, const QString &token = {})
{
    QNetworkAccessManager nam;
    QUrl url(fx.apiUrl());
    // The query arrives already percent-encoded: "search" and "q=a%00" make
    // "action=search&q=a%00", and StrictMode does not repair what it is given.
    url.setQuery(QStringLiteral("action=") + action + QLatin1Char('&') + encodedQuery, QUrl::StrictMode);
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    // Requests run asynchronously, so finished cannot fire between nam.get() and this connection.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return a;
}

// The rows an answer holds: `data` itself or the list under `key`.
QJsonArray rowsOf(const Answer &a, const QString &key)
{
    // toArray() turns a missing or wrongly typed value into an empty array, so a caller must check
    // the status before it reads emptiness as "no match".
    const QJsonValue data = a.envelope.value(QStringLiteral("data"));
    return key.isEmpty() ? data.toArray() : data.toObject().value(key).toArray();
}

} // namespace

// Each data row starts a server of its own, so what one row does to it cannot reach the next.
class TestDevServerHardening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestLine_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");

        QTest::newRow("control bytes as the method") << QByteArray("\x01\x02\x03 /health HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("bytes above 0x7f as the method") << QByteArray("\xc3\xa9\xff /health HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        // The parenthesis is a delimiter in HTTP and may not stand in a method token.
        QTest::newRow("separator in the method") << QByteArray("GE(T /health HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("NUL in the target") << QByteArray("GET /hea\0lth HTTP/1.1\r\n\r\n", 27) << QByteArray("HTTP/1.1 400 Bad Request");
        // DEL lies above the space, so a check for bytes below 0x20 alone would let it through.
        QTest::newRow("DEL in the target") << QByteArray("GET /health\x7f HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("tab in the target") << QByteArray("GET /hea\tlth HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("version with a tail") << QByteArray("GET /health HTTP/1.1x\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("version without a minor") << QByteArray("GET /health HTTP/1.\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        QTest::newRow("version in lower case") << QByteArray("GET /health http/1.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
        // Well-formed lines keep their answers: an unknown method is still a method.
        QTest::newRow("unknown method") << QByteArray("BREW /health HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 405 Method Not Allowed");
        // An older but well-formed version is served, and the answer's own status line still says
        // 1.1.
        QTest::newRow("HTTP/1.0") << QByteArray("GET /health HTTP/1.0\r\n\r\n") << QByteArray("HTTP/1.1 200 OK");
        // "%01" is three printable characters on the wire, so the refusal of control bytes must
        // look at the raw target, not the decoded one.
        QTest::newRow("absolute target") << QByteArray("GET http://127.0.0.1/health?x=%01 HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200 OK");
    }
    void requestLine()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        DevServerFixture fx;
        QCOMPARE(statusLineFor(fx.server().port(), request), statusLine);
        // A second, plain request on a new connection shows that the server still serves after the
        // first.
        QCOMPARE(statusLineFor(fx.server().port(), "GET /health HTTP/1.1\r\n\r\n"), QByteArray("HTTP/1.1 200 OK"));
    }

    // A NUL in a search text is a character like any other: no stored name holds one, so
    // nothing matches. The same search without it finds rows, so an empty answer is the NUL's.
    void searchWithNul_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("text");

        // The NUL stands alone, last, first and in the middle. A search cut at the NUL would turn
        // "a%00" into "a" and find rows.
        for (const char *text : {"%00", "a%00", "%00a", "a%00a"}) {
            QTest::addRow("search %s", text) << "search" << "" << false << text;
            QTest::addRow("search_actors %s", text) << "search_actors" << "" << false << text;
            QTest::addRow("search_users %s", text) << "search_users" << "" << true << text;
            QTest::addRow("wp_search_movies %s", text) << "wp_search_movies" << "movies" << true << text;
        }
    }
    void searchWithNul()
    {
        QFETCH(QString, action);
        QFETCH(QString, listKey);
        QFETCH(bool, signedIn);
        QFETCH(QString, text);
        DevServerFixture fx;
        const QString token = signedIn ? fx.demoToken() : QString();

        const Answer plain = get(fx, action, QStringLiteral("q=a"), token);
        QCOMPARE(plain.status, 200);
        QVERIFY(!rowsOf(plain, listKey).isEmpty());

        const Answer withNul = get(fx, action, QStringLiteral("q=") + text, token);
        // Status and envelope come first, since rowsOf() would also give an empty array for an
        // error answer.
        QCOMPARE(withNul.status, 200);
        QCOMPARE(withNul.envelope.value(QStringLiteral("status")).toString(), QStringLiteral("success"));
        QCOMPARE(rowsOf(withNul, listKey), QJsonArray());
    }
};

QTEST_GUILESS_MAIN(TestDevServerHardening)
#include "test_devserver_hardening.moc"
