/*
 * Drives an ApiService against a canned server under a fake clock, and checks the exact bytes its
 * requests carry and how answers, stalls, refused connections and closing the client end them. For
 * each test the fixture builds a fresh server, clock and client; the test then sets the server's
 * reply, starts a request and compares the outcome. Requests begun with start() keep running while
 * the test moves the clock by hand, whereas await() and settle() serve where the answer needs no
 * time to pass. Tests of time limits first wait until the server has counted the request, and only
 * then advance the clock.
 */
#include "data/api/api_service.h"
#include "api_test_helpers.h"
#include "canned_http_server.h"
#include "fake_clock.h"
#include "json_text.h"
#include "test_support.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QTest>

#include <memory>

using nivra::test::await;

namespace {

// These two sentences are compared for equality, so a change of wording in the client has to be
// made here too.
const QString kTimeoutText = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");
const QString kConnectionText = QStringLiteral("اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.");

// A running request whose outcome the test reads once it has ended.
struct Outcome
{
    // Set last, after the value or the message is stored, so a test that sees it true can read the
    // other fields.
    bool done = false;
    // Stays null when the request fails, as a default QJsonValue is null and not undefined.
    // Undefined is what a successful envelope without "data" gives, so read error and otherError
    // too before taking this as a result.
    QJsonValue data;
    QString error; // the ApiException message
    QString otherError; // any other failure
};

// Runs the task inside a wrapper coroutine that turns its value or exception into fields of a
// shared Outcome. The coroutine and the test both hold that Outcome, so it stays valid whichever
// of them finishes first.
std::shared_ptr<Outcome> start(QCoro::Task<QJsonValue> task, QObject *context)
{
    auto out = std::make_shared<Outcome>();
    // Everything arrives as a by-value parameter because parameters are moved into the coroutine
    // frame. Captures would live in the lambda object, which is gone once start() returns while
    // the coroutine may still be suspended.
    auto run = [](QCoro::Task<QJsonValue> t, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            o->data = co_await std::move(t);
        } catch (const ApiException &e) {
            // Handlers are tried in order, so the API failure is listed before the general one and
            // otherError is left for the rest.
            o->error = e.message();
        } catch (const std::exception &e) {
            o->otherError = QString::fromUtf8(e.what());
        }
        o->done = true;
    };
    // The callback is empty because the result travels through the shared Outcome.
    QCoro::connect(run(std::move(task), out), context, [] {});
    return out;
}

// Lets fake time pass in small steps until the request has ended (for failures that come
// quickly, where only the pause between the tries needs time to pass).
// Stays below the 15 s limit of a try: at most 400 steps of 20 ms.
bool driveUntilDone(FakeClock &clock, const Outcome &out)
{
    // 400 steps of 20 ms make 8000 ms of fake time at most. A pause of 1 s is over after 50 steps,
    // and no try can reach its own 15 s limit here, so a time-out never hides the failure under
    // test.
    for (int i = 0; i < 400 && !out.done; ++i) {
        clock.advance(20);
        // The fake clock does not move sockets along: this short real wait runs the event loop, so
        // that network events and resumed coroutines get their turn between steps.
        QTest::qWait(5);
    }
    // False means the steps ran out with the request still open, which is why callers wrap the
    // call in QVERIFY.
    return out.done;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. A slot ending in _data only fills the table for the test of the same name.
class TestApiTransport : public QObject
{
    Q_OBJECT

    std::unique_ptr<CannedHttpServer> m_server;
    // Handed to the client as a raw pointer, so it must outlive m_api. Being declared before it,
    // it is also destroyed after it.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<ApiService> m_api;

    // Dereferences m_api, so it must not be called between a test's m_api.reset() and the making
    // of a new client.
    ApiService &api() { return *m_api; }
    // Reads the origin of the running server and borrows the clock, so both must exist already.
    // The new client has no token until a test sets one.
    std::unique_ptr<ApiService> newClient()
    {
        return std::make_unique<ApiService>(ApiService::Options{ServerConfig(m_server->origin(), QStringLiteral("nivra")), m_clock.get(), {}});
    }

private Q_SLOTS:
    // The client comes last because newClient() uses the other two. A fresh server also means that
    // count() and requests() start from nothing in every row.
    void init()
    {
        m_server = std::make_unique<CannedHttpServer>();
        m_clock = std::make_unique<FakeClock>();
        m_api = newClient();
    }

    // The client goes first: requests still open end while it is destroyed, and the clock it
    // points to must still be there. After a test that has already reset m_api the first line does
    // nothing.
    void cleanup()
    {
        m_api.reset();
        m_clock.reset();
        m_server.reset();
    }

    // The integer reader of the actions: a number beyond 64 bits or with a fraction is no count.
    void integerAnswers_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<qint64>("read");
        QTest::newRow("number") << QByteArray("7") << qint64(7);
        QTest::newRow("text") << QByteArray("\"7\"") << qint64(7);
        // A fraction is refused as a whole and not cut down: 1.5 reads as 0, not as 1.
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(0);
        // The largest qint64 is 9223372036854775807, about 9.22e18, so 1e19 does not fit and
        // neither does its negative.
        QTest::newRow("1e19") << QByteArray("1e19") << qint64(0);
        QTest::newRow("-1e19") << QByteArray("-1e19") << qint64(0);
        // This text parses to the double 9223372036854775808, just one above the largest qint64.
        // It is the edge case for a range check made in doubles, where the limit itself rounds up
        // to the same number.
        QTest::newRow("2^63") << QByteArray("9.2233720368547758e18") << qint64(0);
    }
    void integerAnswers()
    {
        QFETCH(QByteArray, count);
        // The column's bytes go into the JSON as they are, so the quotes in the "text" row make
        // the count a JSON string while the other rows stay numbers.
        m_server->setReply(CannedHttpServer::json(R"({"status":"success","data":{"count":)" + count + "}}"));
        QTEST(await(api().getUnreadNotificationCount(std::nullopt)), "read");
    }

    void readCarriesQueryInOrderAndToken()
    {
        m_server->setReply(CannedHttpServer::json(J({"status":"success","data":[1]})));
        // "+" and "/" are spelled differently in the two places the token goes: %2B and %2F in the
        // query, unchanged in the Authorization header.
        api().setToken(QStringLiteral("tok+en/1"));
        const QJsonValue data = await(api().get(QStringLiteral("search"), {{QStringLiteral("q"), QStringLiteral("مرد عنکبوتی 2")},
                                                                           {QStringLiteral("page"), QStringLiteral("1")}}));
        QCOMPARE(data, QJsonValue(QJsonArray{1}));
        QCOMPARE(m_server->count(), 1);
        const auto &req = m_server->requests().first();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.url().path(), QStringLiteral("/nivra/api.php"));
        // The order is fixed: action first, then the parameters as the caller listed them, the
        // token last. A space becomes "+", which is why a real "+" has to be escaped.
        QCOMPARE(req.rawQuery(), QByteArray("action=search&q=") + QUrl::toPercentEncoding(QStringLiteral("مرد"))
                                     + "+" + QUrl::toPercentEncoding(QStringLiteral("عنکبوتی")) + "+2&page=1&token=tok%2Ben%2F1");
        QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer tok+en/1"));
        QVERIFY(req.body.isEmpty());
    }

    // A write splits its data: the action and the token stay in the query, the caller's fields go
    // into the form body.
    void writeCarriesFormBody()
    {
        m_server->setReply(CannedHttpServer::json(J({"status":"success"})));
        api().setToken(QStringLiteral("abc"));
        const QJsonValue data = await(api().post(QStringLiteral("reply_comment"), {{QStringLiteral("comment_id"), QStringLiteral("5")},
                                                                                  {QStringLiteral("text"), QStringLiteral("a b&c=d")}}));
        // The envelope succeeds without a "data" member, and the caller gets undefined, not null.
        QVERIFY(data.isUndefined());
        const auto &req = m_server->requests().first();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.rawQuery(), QByteArray("action=reply_comment&token=abc"));
        QCOMPARE(req.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer abc"));
        // "a b&c=d" becomes "a+b%26c%3Dd". Left unescaped, the "&" would end the field and "c=d"
        // would arrive as a second one.
        QCOMPARE(req.body, QByteArray("comment_id=5&text=a+b%26c%3Dd"));
    }

    void emptyWriteSendsEmptyForm()
    {
        await(api().post(QStringLiteral("mark_all_notifications_read")));
        const auto &req = m_server->requests().first();
        QCOMPARE(req.body, QByteArray());
        // The length is sent even for an empty body, so the server can tell that nothing follows.
        QCOMPARE(req.headers.value("content-length"), QByteArray("0"));
    }

    // The token is set and then cleared, so this covers forgetting a token and not merely never
    // having had one.
    void withoutTokenNothingIsSent()
    {
        api().setToken(QStringLiteral("x"));
        api().clearToken();
        await(api().get(QStringLiteral("get_reels")));
        await(api().post(QStringLiteral("logout")));
        for (const auto &req : m_server->requests()) {
            QVERIFY(!req.rawQuery().contains("token"));
            QVERIFY(!req.headers.contains("authorization"));
        }
        // The whole query is compared here, which also rules out an empty parameter left behind in
        // the token's place.
        QCOMPARE(m_server->requests().at(1).rawQuery(), QByteArray("action=logout"));
    }

    // Answers the server gave, however broken, are read once and never tried again, whether
    // they are parsed on the UI thread or on a pool thread.
    void answersAreNotRetried_data()
    {
        QTest::addColumn<bool>("offThread");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Each answer is listed twice, once for each way of reading, and both must end in the same
        // message.
        for (const bool offThread : {false, true}) {
            const char *read = offThread ? " (read off the UI thread)" : "";
            QTest::addRow("envelope error 404%s", read) << offThread << 404 << QByteArray("application/json")
                                                        << J({"status":"error","message":"یافت نشد"}) << "یافت نشد";
            QTest::addRow("empty 500%s", read) << offThread << 500 << QByteArray("text/html") << QByteArray()
                                               << "سرور پاسخ خالی برگرداند (HTTP 500). ممکن است PHP روی سرور نصب نباشد یا مسیر اشتباه باشد.";
            // The message is built from the page's text without its tags: the title "Bad" after
            // the Persian prefix.
            QTest::addRow("html page%s", read) << offThread << 502 << QByteArray("text/html")
                                               << QByteArray("<!DOCTYPE html><title>Bad</title>") << "خطای PHP: Bad";
            // The content type names no charset, so the body is read as Latin-1. The four Persian
            // letters take eight UTF-8 bytes and come out as eight Latin-1 characters. The
            // envelope is still recognised, although the type says HTML.
            QTest::addRow("latin-1 page with persian bytes%s", read)
                << offThread << 200 << QByteArray("text/html") << J({"status":"error","message":"خطا"})
                << QString::fromLatin1(QStringLiteral("خطا").toUtf8());
        }
    }

    void answersAreNotRetried()
    {
        QFETCH(bool, offThread);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        CannedHttpServer::Reply reply;
        reply.status = status;
        reply.contentType = contentType;
        reply.body = body;
        m_server->setReply(reply);
        const QString action = QStringLiteral("get_profile");
        // Both calls give the same task type, so one start() serves either way of reading.
        auto out = start(offThread ? api().getReadOffThread(action) : api().get(action), this);
        QTRY_VERIFY(out->done);
        QTEST(out->error, "message");
        QVERIFY(out->otherError.isEmpty());
        QCOMPARE(m_server->count(), 1);
        // One counted request is not proof enough, since a second try would first wait out its
        // pause. With no timer active, no pause is running either.
        QCOMPARE(m_clock->activeTimers(), 0);
    }

    // A read parsed on a pool thread gives the envelope's data as the plain read does, a PHP
    // warning in front of the JSON included.
    void offThreadReadGivesTheSameData_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("object") << J({"status":"success","data":{"movies":[{"id":7,"title":"رود"}],"total":1}});
        QTest::newRow("warning before the JSON")
            << QByteArray("<br /><b>Warning</b>: x in y on line 3<br />") + J({"status":"success","data":[1,2]});
    }

    // The plain read serves as the reference. It has to succeed with real data first, because two
    // failed reads would also compare equal.
    void offThreadReadGivesTheSameData()
    {
        QFETCH(QByteArray, body);
        m_server->setReply(CannedHttpServer::json(body));
        auto plain = start(api().get(QStringLiteral("get_movies")), this);
        QTRY_VERIFY(plain->done);
        auto offThread = start(api().getReadOffThread(QStringLiteral("get_movies")), this);
        QTRY_VERIFY(offThread->done);
        QVERIFY2(plain->error.isEmpty() && plain->otherError.isEmpty(), qPrintable(plain->error + plain->otherError));
        QVERIFY(!plain->data.isUndefined());
        QCOMPARE(offThread->error, QString());
        QCOMPARE(offThread->otherError, QString());
        QCOMPARE(offThread->data, plain->data);
    }

    // Two time-outs and one pause: 15 s + 1 s + 15 s of (fake) time, then the time-out sentence.
    void stallTwiceEndsWithTimeout()
    {
        CannedHttpServer::Reply stall;
        stall.stall = true;
        m_server->setReply(stall);
        const qint64 begin = m_clock->nowMs();
        auto out = start(api().get(QStringLiteral("get_movies")), this);

        // The request must have reached the server before time moves, so that the 15 s counted
        // below are those of a running try.
        QTRY_COMPARE(m_server->count(), 1);
        m_clock->advance(14999);
        // Gives a time-out that fired one millisecond early the chance to finish the request and
        // be caught by the next line.
        QCoreApplication::processEvents();
        QVERIFY(!out->done);
        m_clock->advance(1); // first time-out: the pause starts
        // The ended try has given up its timer, so the one left is the pause. Waiting for it
        // matters: time advanced before the pause starts would not count towards it.
        QTRY_COMPARE(m_clock->activeTimers(), 1);
        m_clock->advance(999);
        QCOMPARE(m_clock->activeTimers(), 1);
        m_clock->advance(1); // the pause ends: second try
        QTRY_COMPARE(m_server->count(), 2);
        // Now the single timer is the limit of the second try, which must be running before the
        // last 15 s pass.
        QTRY_COMPARE(m_clock->activeTimers(), 1);
        m_clock->advance(15000);
        QTRY_VERIFY(out->done);
        QCOMPARE(out->error, kTimeoutText);
        // The steps add up as 14999 + 1 + 999 + 1 + 15000 = 31000.
        QCOMPARE(m_clock->nowMs() - begin, 31000);
        QCOMPARE(m_server->count(), 2);
    }

    // A client closed while requests wait for their answers ends them as cancelled, at once and
    // without a second try: a caller left waiting would keep its coroutine to the process end.
    void closingEndsOpenRequests()
    {
        CannedHttpServer::Reply stall;
        stall.stall = true;
        m_server->setReply(stall);
        auto read = start(api().get(QStringLiteral("get_movies")), this);
        auto write = start(api().post(QStringLiteral("record_view"), {{QStringLiteral("reel_id"), QStringLiteral("3")}}), this);
        // Both requests must be at the server first, so that closing meets requests really waiting
        // for an answer.
        QTRY_COMPARE(m_server->count(), 2);
        QVERIFY(!read->done && !write->done);

        // The checks that follow run no event loop in between, so both requests have to end inside
        // the client's destruction and not some time later.
        m_api.reset();
        QVERIFY(read->done);
        QVERIFY(write->done);
        const QString cancelled = QStringLiteral("خطای شبکه: ارتباط با سرور پیش از رسیدن پاسخ قطع شد.");
        QCOMPARE(read->error, cancelled);
        QCOMPARE(write->error, cancelled);
        QCOMPARE(m_clock->activeTimers(), 0);
        // Nothing more leaves the closed client: whatever it could still send was queued before
        // a new client's request, so once that one has had its answer it is the next and last
        // request the server has seen.
        m_server->setReply(CannedHttpServer::json(J({"status":"success","data":"ok"})));
        m_api = newClient();
        auto after = start(api().get(QStringLiteral("get_sliders")), this);
        QTRY_VERIFY_WITH_TIMEOUT(after->done, 30000);
        QCOMPARE(after->data, QJsonValue(QStringLiteral("ok")));
        // Two stalled requests and the new client's one make three; a retry from the closed client
        // would make it more.
        QCOMPARE(m_server->count(), 3);
        QCOMPARE(m_server->requests().last().rawQuery(), QByteArray("action=get_sliders"));
    }

    // A client closed while a read waits between its two tries ends that read too: the pause's
    // timer would never fire once the client has gone.
    void closingEndsAPauseBetweenTries()
    {
        CannedHttpServer::Reply stall;
        stall.stall = true;
        m_server->setReply(stall);
        auto read = start(api().get(QStringLiteral("get_movies")), this);
        QTRY_COMPARE(m_server->count(), 1);
        m_clock->advance(15000); // the first try times out: the pause starts
        // The timer counted here is the pause. It has to be gone once the client is closed, where
        // the count must be 0.
        QTRY_COMPARE(m_clock->activeTimers(), 1);
        QVERIFY(!read->done);

        m_api.reset();
        QVERIFY(read->done);
        QCOMPARE(read->error, QStringLiteral("خطای شبکه: ارتباط با سرور پیش از رسیدن پاسخ قطع شد."));
        QCOMPARE(m_clock->activeTimers(), 0);
        QCOMPARE(m_server->count(), 1);
    }

    void secondTrySucceeds()
    {
        int n = 0;
        // The handler refers to the local n, so it may be called only while this test runs.
        m_server->setHandler([&n](const CannedHttpServer::Request &) {
            CannedHttpServer::Reply r = CannedHttpServer::json(J({"status":"success","data":"ok"}));
            // The post-increment makes this true for the first request alone: n is 0 then and 1 or
            // more afterwards, so the second try gets the normal answer.
            r.drop = n++ == 0;
            return r;
        });
        auto out = start(api().get(QStringLiteral("get_sliders")), this);
        QVERIFY(driveUntilDone(*m_clock, *out));
        QCOMPARE(out->data, QJsonValue(QStringLiteral("ok")));
        QCOMPARE(m_server->count(), 2);
    }

    void refusedConnection()
    {
        QTcpServer closed;
        // Port 0 lets the system pick a free port. It is read before close(), because a QTcpServer
        // that is not listening reports port 0.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
        closed.close();
        // This client is local and borrows m_clock; it is gone when the test returns, before
        // cleanup() deletes the clock.
        ApiService api({ServerConfig(origin, QStringLiteral("nivra")), m_clock.get(), {}});
        auto out = start(api.get(QStringLiteral("get_movies")), this);
        QVERIFY(driveUntilDone(*m_clock, *out));
        QCOMPARE(out->error, kConnectionText);
    }

    // A failure whose description Qt builds from the URL must not carry the token.
    void otherFailuresNeverShowTheToken()
    {
        // A redirect loop: Qt gives up with an error that is neither a time-out nor a
        // connection failure.
        m_server->setHandler([](const CannedHttpServer::Request &req) {
            CannedHttpServer::Reply r;
            // The target is the path with its query, token included, so the address redirected to
            // is one that would show the token if the error text quoted it.
            r.raw = "HTTP/1.1 302 Found\r\nLocation: " + req.target + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            return r;
        });
        api().setToken(QStringLiteral("very-secret-token"));
        auto out = start(api().get(QStringLiteral("get_movies")), this);
        QVERIFY(driveUntilDone(*m_clock, *out));
        QVERIFY2(out->error.startsWith(QStringLiteral("خطای شبکه: ")), qPrintable(out->error));
        QVERIFY(!out->error.contains(QLatin1String("very-secret-token")));
        QVERIFY(!out->error.contains(QLatin1String("token=")));
    }

    // Unlike the broken answers of answersAreNotRetried, a body that cannot be decoded counts as a
    // failed transfer and gets a second try.
    void undecodableBodyIsRetried()
    {
        CannedHttpServer::Reply bad = CannedHttpServer::json("{\"status\":\"success\",\"data\":\"\xff\"}");
        // The charset has to be named: 0xFF never occurs in valid UTF-8, while read as Latin-1 it
        // would be an ordinary character and the answer would succeed.
        bad.contentType = "application/json; charset=utf-8";
        m_server->setReply(bad);
        auto out = start(api().get(QStringLiteral("get_movies")), this);
        QVERIFY(driveUntilDone(*m_clock, *out));
        QCOMPARE(m_server->count(), 2);
        QVERIFY2(out->error.startsWith(QStringLiteral("خطای شبکه: ")), qPrintable(out->error));
    }

    void homePreloadTriesOnceWithItsOwnLimit()
    {
        CannedHttpServer::Reply stall;
        stall.stall = true;
        m_server->setReply(stall);
        api().setToken(QStringLiteral("t"));
        auto errorText = std::make_shared<QString>();
        auto done = std::make_shared<bool>(false);
        // start() takes only a Task<QJsonValue>, so this test brings its own wrapper. It too gets
        // everything by value, and the shared pointers keep the results alive for the coroutine.
        auto run = [](ApiService *api, std::shared_ptr<QString> e, std::shared_ptr<bool> d) -> QCoro::Task<> {
            try {
                co_await api->homePreload();
            } catch (const ApiException &ex) {
                *e = ex.message();
            }
            *d = true;
        };
        QCoro::connect(run(m_api.get(), errorText, done), this, [] {});
        QTRY_COMPARE(m_server->count(), 1);
        QCOMPARE(m_server->requests().first().rawQuery(), QByteArray("action=home_preload&token=t"));
        // Far beyond the 15 s of an ordinary read and one millisecond short of this call's 30 s,
        // so the request must still be open.
        m_clock->advance(29999);
        QCoreApplication::processEvents();
        QVERIFY(!*done);
        m_clock->advance(1);
        QTRY_VERIFY(*done);
        QCOMPARE(*errorText, kTimeoutText);
        // The call ended at its limit without a pause, and the server saw no second request.
        QCOMPARE(m_server->count(), 1);
    }

    // The envelope itself is valid and successful; it is the list in "data" that gets refused,
    // with a message naming the action.
    void homePreloadNeedsAnObject()
    {
        m_server->setReply(CannedHttpServer::json(J({"status":"success","data":[1]})));
        QCOMPARE(settle(api().homePreload()).apiError, QStringLiteral("پاسخ home_preload نامعتبر است"));
    }

    // A sign-in answer without a positive user id is refused and its token is not kept.
    void signInNeedsAUserId_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("id and token") << J({"status":"success","data":{"id":7,"token":"new"}}) << true;
        QTest::newRow("id as text") << J({"status":"success","data":{"id":"7","token":"new"}}) << true;
        QTest::newRow("no id") << J({"status":"success","data":{"token":"new"}}) << false;
        QTest::newRow("id 0") << J({"status":"success","data":{"id":0,"token":"new"}}) << false;
        QTest::newRow("id not numeric") << J({"status":"success","data":{"id":"x","token":"new"}}) << false;
        QTest::newRow("data a list") << J({"status":"success","data":[]}) << false;
    }

    void signInNeedsAUserId()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        m_server->setReply(CannedHttpServer::json(body));
        // Starting from a different token shows which of the two the client holds afterwards.
        api().setToken(QStringLiteral("old"));
        const auto login = settle(api().login(QStringLiteral("demo"), QStringLiteral("pw")));
        const auto reg = settle(api().registerUser(QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("c"), QStringLiteral("pw")));
        if (accepted) {
            QVERIFY(login.value && reg.value);
            QCOMPARE(api().token(), QStringLiteral("new"));
        } else {
            QCOMPARE(login.apiError, QStringLiteral("پاسخ ورود نامعتبر است"));
            QCOMPARE(reg.apiError, QStringLiteral("پاسخ ثبت\u200cنام نامعتبر است"));
            QCOMPARE(api().token(), QStringLiteral("old"));
        }
    }

    // A valid id is enough to sign in. The empty token in the answer does not replace the one
    // already held.
    void signInWithoutTokenKeepsTheOldOne()
    {
        m_server->setReply(CannedHttpServer::json(J({"status":"success","data":{"id":7,"token":""}})));
        api().setToken(QStringLiteral("old"));
        QVERIFY(settle(api().login(QStringLiteral("a"), QStringLiteral("b"))).value);
        QCOMPARE(api().token(), QStringLiteral("old"));
    }

    void reelPostOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "id:N", "unconfirmed" or the error message
        QTest::newRow("id") << 200 << J({"status":"success","data":{"id":42}}) << "id:42";
        QTest::newRow("id as text") << 201 << J({"status":"success","data":{"id":"43"}}) << "id:43";
        // A success without a usable id is not raised as an error: the caller gets a value whose
        // confirmed() is false.
        QTest::newRow("no id") << 200 << J({"status":"success","data":{}}) << "unconfirmed";
        QTest::newRow("data not an object") << 200 << J({"status":"success","data":5}) << "unconfirmed";
        QTest::newRow("not json") << 200 << QByteArray("OK") << "پاسخ سرور نامعتبر است";
        QTest::newRow("error page") << 200 << QByteArray("<html><body>Bad Gateway</body></html>") << "پاسخ سرور نامعتبر است";
        QTest::newRow("empty") << 200 << QByteArray() << "پاسخ سرور نامعتبر است";
        QTest::newRow("json list") << 200 << J([{"id":1}]) << "پاسخ سرور نامعتبر است";
        QTest::newRow("error envelope") << 200 << J({"status":"error","message":"فایل بزرگ است"}) << "فایل بزرگ است";
        // The status decides before the body is looked at as an envelope, and the message carries
        // only the number, nothing of "oops".
        QTest::newRow("server error") << 500 << QByteArray("oops") << "خطای سرور (500)";
    }

    void reelPostOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        m_server->setReply(CannedHttpServer::json(body, status));
        api().setToken(QStringLiteral("t"));
        const auto r = settle(api().saveReel({{QStringLiteral("caption"), QStringLiteral("c")}}));
        QString got = r.apiError;
        // A value replaces the error text, so one string column can describe all three kinds of
        // outcome.
        if (r.value)
            got = r.value->confirmed() ? QStringLiteral("id:%1").arg(*r.value->id) : QStringLiteral("unconfirmed");
        QCOMPARE(got, outcome);
        const auto &req = m_server->requests().first();
        // The upload sends its token in the header alone; get() and post() put it in the query as
        // well.
        QCOMPARE(req.rawQuery(), QByteArray("action=create_reel"));
        QCOMPARE(req.headers.value("authorization"), QByteArray("Bearer t"));
        // The caller gave only a caption, yet these fields are sent as 0. In a multipart body the
        // blank line ends a part's headers, so the pattern pins the exact value and not just the
        // name.
        QVERIFY(req.body.contains("name=\"user_id\"\r\n\r\n0\r\n"));
        QVERIFY(req.body.contains("name=\"is_published\"\r\n\r\n0\r\n"));
    }

    // Three answers, three results: an error envelope raises its own message, a 200 that is not
    // JSON counts as done, and a 500 is a transfer failure. saveReel() differs on the second, as
    // it refuses such an answer.
    void reelEditReadsTheAnswer()
    {
        m_server->setReply(CannedHttpServer::json(J({"status":"error","message":"ریل شما نیست"})));
        QCOMPARE(settle(api().updateReel(QStringLiteral("c"), 1, 2, {}, 3)).apiError, QStringLiteral("ریل شما نیست"));
        m_server->setReply(CannedHttpServer::json(QByteArray("done")));
        // The star reads the returned value itself, so an answer of false would fail here as well
        // as a missing one.
        QVERIFY(*settle(api().updateReel(QStringLiteral("c"), 1, 2, {}, 3)).value);
        m_server->setReply(CannedHttpServer::json(QByteArray("x"), 500));
        QVERIFY(settle(api().updateReel(QStringLiteral("c"), 1, 2, {}, 3)).transportError);
    }

    // The file is missed before any request goes out, so the server counts none, and the failure
    // is not an ApiException.
    void uploadMissingFileFails()
    {
        const auto r = settle(api().saveReel({{QStringLiteral("video"), QStringLiteral("/nonexistent/clip.mp4")}}));
        QVERIFY(r.value == std::nullopt && !r.otherError.isEmpty() && r.apiError.isEmpty());
        QCOMPARE(m_server->count(), 0);
    }

    // The profile form gets one try of 15 s and passes the transfer failure on as it is, where
    // get() would pause, try again and raise an ApiException with a Persian sentence.
    void multipartHeadTimeoutIsRaisedUnchanged()
    {
        CannedHttpServer::Reply stall;
        stall.stall = true;
        m_server->setReply(stall);
        api().setToken(QStringLiteral("t"));
        QObject context;
        auto out = startTask(api().updateProfile(QStringLiteral("b"), QStringLiteral("d")), &context);
        QTRY_COMPARE(m_server->count(), 1);
        QCOMPARE(m_server->requests().first().rawQuery(), QByteArray("action=update_profile"));
        m_clock->advance(15000);
        QTRY_VERIFY(out->done);
        QVERIFY(out->transportError);
        QCOMPARE(m_server->count(), 1);
    }
};

// Makes a main() with a QCoreApplication, whose event loop the sockets and waits need, but no GUI.
// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestApiTransport)
#include "test_api_transport.moc"
