// The failures the API client really raises, end to end: the canned server answers with what a
// broken server sends (error pages, PHP errors, text repeating the request, broken JSON) or
// nothing at all, and the test reads what reaches the exception, the shown sentence, the home
// screen and the log.

#include "data/api/api_service.h"
#include "data/api/error_messages.h"
#include "data/catalogue/app_bootstrap.h"
#include "data/catalogue/home_load_errors.h"
#include "foundation/preferences.h"
#include "foundation/secret_redaction.h"
#include "canned_http_server.h"
#include "fake_clock.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

const QString kAction = QStringLiteral("بارگذاری فیلم‌ها");
// Holds the characters that URLs and JSON spell differently ("+", "/", " ").
const QString kToken = QStringLiteral("Zq8+Lw/3mN9x V2eT");
const QString kTimeoutText = QStringLiteral("سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است.");
const QString kConnectionText = QStringLiteral("اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید.");
const QString kHomeConnection = QStringLiteral("ارتباط با سرور برقرار نشد. اینترنت خود را بررسی کنید.");

QString networkSentence()
{
    return QStringLiteral("به دلیل مشکل اینترنت، ") + kAction
        + QStringLiteral(" انجام نشد — اتصال خود را بررسی کنید و دوباره تلاش کنید");
}

QString genericSentence()
{
    return kAction + QStringLiteral(" انجام نشد — دوباره تلاش کنید");
}

// Every spelling of the token a request or an answer can carry.
QStringList tokenSpellings()
{
    return {kToken, QString::fromLatin1(QUrl::toPercentEncoding(kToken)), QStringLiteral("Zq8%2BLw%2F3mN9x+V2eT"),
            QStringLiteral("Zq8+Lw\\/3mN9x V2eT"), QStringLiteral("Zq8+Lw"), QStringLiteral("3mN9x")};
}

// Empty when the text is clean, else what gave the secret away.
QString leakIn(const QString &text, bool shown)
{
    for (const QString &s : tokenSpellings()) {
        if (text.contains(s))
            return QStringLiteral("token (%1)").arg(s);
    }
    if (text.contains(QLatin1String("token="), Qt::CaseInsensitive))
        return QStringLiteral("token=");
    if (shown && text.contains(QLatin1String("?action")))
        return QStringLiteral("URL query");
    return {};
}

bool hasLatinLetters(const QString &text)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return text.contains(latin);
}

// Every log line written while an instance lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.*=true"));
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    [[nodiscard]] QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// A request that has ended: its value or its failure as it was raised.
struct Ended
{
    bool done = false;
    std::exception_ptr failure;

    [[nodiscard]] QString apiMessage() const
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            return e.message();
        } catch (...) {
        }
        return {};
    }
    [[nodiscard]] std::optional<ApiException::Kind> apiKind() const
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            return e.kind();
        } catch (...) {
        }
        return std::nullopt;
    }
    [[nodiscard]] QString what() const
    {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
        }
        return {};
    }
};

template<typename T>
std::shared_ptr<Ended> start(QCoro::Task<T> task, QObject *context)
{
    auto out = std::make_shared<Ended>();
    auto run = [](QCoro::Task<T> t, std::shared_ptr<Ended> o) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            o->failure = std::current_exception();
        }
        o->done = true;
    };
    QCoro::connect(run(std::move(task), out), context, [] {});
    return out;
}

// Lets fake time pass in small steps (the pause between tries) until the request has ended;
// stays below a try's 15 s limit.
bool driveUntilDone(FakeClock &clock, const Ended &out)
{
    for (int i = 0; i < 400 && !out.done; ++i) {
        clock.advance(20);
        QTest::qWait(5);
    }
    return out.done;
}

CannedHttpServer::Reply reply(int status, const QByteArray &contentType, const QByteArray &body)
{
    CannedHttpServer::Reply r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

// What a server sends back that repeats the request. "%TARGET%" becomes the request's path and
// query as sent, "%TOKEN%" the token as it is.
struct Echo
{
    int status;
    QByteArray contentType;
    QByteArray body;
};

QByteArray echoBody(const Echo &echo, const CannedHttpServer::Request &req)
{
    QByteArray body = echo.body;
    body.replace("%TARGET%", req.target);
    body.replace("%TOKEN%", kToken.toUtf8());
    return body;
}

QString origin(const QString &host, quint16 port)
{
    return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

} // namespace

class TestApiErrors : public QObject
{
    Q_OBJECT

    std::unique_ptr<CannedHttpServer> m_server;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<ApiService> m_api;

    std::unique_ptr<ApiService> apiAt(const QString &serverOrigin)
    {
        auto api = std::make_unique<ApiService>(
            ApiService::Options{ServerConfig(serverOrigin, QStringLiteral("nivra")), m_clock.get(), {}});
        api->setToken(kToken);
        return api;
    }

    // A client of a loopback port that refuses connections: listened on once, then closed.
    std::unique_ptr<ApiService> apiAtClosedPort()
    {
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost, 0))
            return nullptr;
        const quint16 port = closed.serverPort();
        closed.close();
        return apiAt(origin(QStringLiteral("127.0.0.1"), port));
    }

    static void addEchoRows()
    {
        QTest::addColumn<Echo>("echo");
        QTest::newRow("HTML error page repeating the URL")
            << Echo{404, "text/html",
                    "<!DOCTYPE html><html><head><title>404 Not Found</title></head><body><h1>Not Found</h1>"
                    "<p>The requested URL %TARGET% was not found on this server.</p></body></html>"};
        QTest::newRow("PHP error printing the token")
            << Echo{200, "text/html; charset=UTF-8",
                    "<br />\n<b>Fatal error</b>:  Uncaught Exception: session %TOKEN% expired in "
                    "/var/www/nivra/api.php:41"};
        QTest::newRow("PHP notice printing the URL")
            << Echo{500, "text/html", "<b>Notice</b>: bad request http://h%TARGET% in api.php on line 7"};
        QTest::newRow("plain text repeating the header")
            << Echo{200, "text/plain", "Unauthorized. Authorization: Bearer %TOKEN%"};
        QTest::newRow("plain text repeating the query") << Echo{200, "text/plain", "no such action: %TARGET%"};
        QTest::newRow("error envelope naming the token")
            << Echo{200, "application/json",
                    "{\"status\":\"error\",\"message\":\"\xd9\x86\xd8\xb4\xd8\xb3\xd8\xaa %TOKEN% "
                    "\xd9\x85\xd9\x86\xd9\x82\xd8\xb6\xdb\x8c \xd8\xb4\xd8\xaf\"}"};
        QTest::newRow("broken JSON with the token escaped")
            << Echo{200, "application/json", "{\"status\":\"error\",\"message\":\"token Zq8+Lw\\/3mN9x V2eT"};
    }

    void serveEcho(const Echo &echo)
    {
        m_server->setHandler([echo](const CannedHttpServer::Request &req) {
            return reply(echo.status, echo.contentType, echoBody(echo, req));
        });
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<CannedHttpServer>();
        m_clock = std::make_unique<FakeClock>();
        m_api = apiAt(m_server->origin());
    }

    void cleanup()
    {
        m_api.reset();
        m_clock.reset();
        m_server.reset();
    }

    // The client knows its token: whatever the server repeats of the request, the raised
    // message, the sentence shown for it, the home screen's text and the log never hold it,
    // and nothing shown holds the URL's query.
    void answersRepeatingTheRequestNeverShowTheToken_data() { addEchoRows(); }
    void answersRepeatingTheRequestNeverShowTheToken()
    {
        QFETCH(Echo, echo);
        serveEcho(echo);
        LogCapture log;
        auto out = start(m_api->get(QStringLiteral("get_movies"), {{QStringLiteral("page"), QStringLiteral("1")}}), this);
        QTRY_VERIFY(out->done);
        QCOMPARE(m_server->count(), 1);
        QVERIFY(m_server->requests().first().target.contains("token="));
        QVERIFY2(out->apiKind().has_value(), qPrintable(out->what()));

        const QString message = out->apiMessage();
        QVERIFY2(leakIn(message, true).isEmpty(), qPrintable(leakIn(message, true) + QStringLiteral(" in ") + message));
        const QString what = out->what();
        QVERIFY2(leakIn(what, true).isEmpty(), qPrintable(what));
        const QString shown = friendlyError(out->failure, kAction);
        QVERIFY2(leakIn(shown, true).isEmpty(), qPrintable(shown));
        const QString home = home_errors::friendlyNetworkError(out->failure);
        QVERIFY2(leakIn(home, true).isEmpty(), qPrintable(home));
        QVERIFY2(leakIn(log.all(), false).isEmpty(), qPrintable(log.all()));
    }

    // The same answers to the home preload: the home screen's fatal error, shown when nothing
    // else can be, holds neither the token nor the query.
    void homeFatalErrorNeverShowsTheToken_data() { addEchoRows(); }
    void homeFatalErrorNeverShowsTheToken()
    {
        QFETCH(Echo, echo);
        serveEcho(echo);
        Preferences prefs;
        AppBootstrap home(&prefs, m_clock.get(), m_api->server(), AppBootstrap::sourcesFrom(m_api.get()));
        LogCapture log;
        auto out = start(home.preload(), this);
        QTRY_VERIFY(out->done);
        QVERIFY(!home.fatalError().isEmpty());
        QVERIFY2(leakIn(home.fatalError(), true).isEmpty(), qPrintable(home.fatalError()));
        QVERIFY2(leakIn(log.all(), false).isEmpty(), qPrintable(log.all()));
    }

    // A password sent with a request is a secret of that request like the token.
    void passwordRepeatedByTheServerIsNotShown()
    {
        m_server->setHandler([](const CannedHttpServer::Request &req) {
            return reply(200, "text/html", "<b>Warning</b>: login failed for body " + req.body);
        });
        auto out = start(m_api->login(QStringLiteral("demo"), QStringLiteral("pa ss/w+rd")), this);
        QTRY_VERIFY(out->done);
        const QString message = out->apiMessage();
        QVERIFY2(message.startsWith(QStringLiteral("خطای PHP: ")), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("pa+ss")) && !message.contains(QLatin1String("pa ss")),
                 qPrintable(message));
    }

    // The failures a request really meets, as the client raises them and as a screen shows
    // them. A transfer failure's message is Persian only: the network layer's English stays in
    // the log.
    // A request whose client is gone while it waits between its two tries (a last save sent as
    // the app closes) ends with a failure instead of touching the client.
    void requestOutlivingItsClientEndsQuietly()
    {
        std::unique_ptr<ApiService> api = apiAtClosedPort();
        QVERIFY(api);
        LogCapture log;
        auto out = start(api->get(QStringLiteral("get_movies")), this);
        // The first try is refused at once; the client then waits for the second.
        QTRY_VERIFY(log.all().contains(QStringLiteral("failed after")));
        QVERIFY(!out->done);
        api.reset();
        QVERIFY(driveUntilDone(*m_clock, *out));
        QCOMPARE(out->apiKind(), std::optional<ApiException::Kind>(ApiException::Kind::Cancelled));
    }

    void realFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message"); // a leading "^" means "starts with"
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("home");
        using K = ApiException::Kind;
        QTest::newRow("time-out") << "timeout" << int(K::Timeout) << kTimeoutText << kTimeoutText << kTimeoutText;
        QTest::newRow("refused port") << "refused" << int(K::NoConnection) << kConnectionText << kConnectionText
                                      << kConnectionText;
        QTest::newRow("unknown host") << "unknown host" << int(K::NoConnection) << kConnectionText << kConnectionText
                                      << kConnectionText;
        QTest::newRow("HTML page") << "html" << int(K::BadAnswer) << "خطای PHP: Fatal error Out of memory"
                                   << "خطای PHP: Fatal error Out of memory" << "خطای PHP: Fatal error Out of memory";
        QTest::newRow("broken JSON") << "broken json" << int(K::BadAnswer)
                                     << "پاسخ سرور نامعتبر است: {\"status\":\"success\",\"data\":[1,"
                                     << "پاسخ سرور نامعتبر است: {\"status\":\"success\",\"data\":[1,"
                                     << "پاسخ سرور نامعتبر است: {\"status\":\"success\",\"data\":[1,";
        QTest::newRow("bytes that fit no charset") << "undecodable" << int(K::BadAnswer) << "^خطای شبکه: "
                                                   << "^خطای شبکه: " << "^خطای شبکه: ";
        QTest::newRow("server error") << "500" << int(K::ServerError) << "خطای سرور (HTTP 500)"
                                      << "خطای سرور (HTTP 500)" << "خطای سرور (HTTP 500)";
    }
    void realFailures()
    {
        QFETCH(QString, failure);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(QString, home);

        std::unique_ptr<ApiService> other;
        ApiService *api = m_api.get();
        if (failure == QLatin1String("timeout")) {
            CannedHttpServer::Reply stall;
            stall.stall = true;
            m_server->setReply(stall);
        } else if (failure == QLatin1String("refused")) {
            other = apiAtClosedPort();
            QVERIFY(other);
            api = other.get();
        } else if (failure == QLatin1String("unknown host")) {
            other = apiAt(origin(QStringLiteral("nivra-no-such-host.invalid"), 80));
            api = other.get();
        } else if (failure == QLatin1String("html")) {
            m_server->setReply(reply(500, "text/html",
                                     "<!DOCTYPE html><html><body><h1>Fatal   error</h1>\n<p>Out of memory</p></body></html>"));
        } else if (failure == QLatin1String("broken json")) {
            m_server->setReply(reply(200, "application/json", "{\"status\":\"success\",\"data\":[1,"));
        } else if (failure == QLatin1String("undecodable")) {
            m_server->setReply(reply(200, "application/json; charset=utf-8", "{\"data\":\"\xff\xfe\"}"));
        } else {
            m_server->setReply(reply(500, "application/json", "{\"status\":\"success\"}"));
        }

        LogCapture log;
        auto out = start(api->get(QStringLiteral("get_movies")), this);
        if (failure == QLatin1String("timeout")) {
            QTRY_COMPARE(m_server->count(), 1);
            m_clock->advance(15000); // first try times out, the pause starts
            QTRY_COMPARE(m_clock->activeTimers(), 1);
            m_clock->advance(1000);
            QTRY_COMPARE(m_server->count(), 2);
            QTRY_COMPARE(m_clock->activeTimers(), 1);
            m_clock->advance(15000);
            QTRY_VERIFY(out->done);
        } else {
            QVERIFY(driveUntilDone(*m_clock, *out));
        }

        auto check = [](const QString &got, const QString &expected) {
            return expected.startsWith(QLatin1Char('^')) ? got.startsWith(expected.mid(1)) : got == expected;
        };
        const QString got = out->apiMessage();
        QVERIFY2(check(got, message), qPrintable(got + QStringLiteral(" | ") + out->what()));
        QCOMPARE(out->apiKind().has_value() ? int(*out->apiKind()) : -1, kind);
        const QString sentence = friendlyError(out->failure, kAction);
        QVERIFY2(check(sentence, shown), qPrintable(sentence));
        const QString homeText = home_errors::friendlyNetworkError(out->failure);
        QVERIFY2(check(homeText, home), qPrintable(homeText));
        if (!message.contains(QLatin1String("PHP")) && !message.contains(QLatin1String("HTTP"))
            && !message.contains(QLatin1Char('{'))) {
            // Nothing of the network layer's English reaches the screen.
            QVERIFY2(!hasLatinLetters(got), qPrintable(got));
            QVERIFY2(!hasLatinLetters(sentence), qPrintable(sentence));
        }
        QVERIFY2(leakIn(log.all(), false).isEmpty(), qPrintable(log.all()));
    }

    // The uploads raise a transfer failure unchanged; a screen still tells a connection problem
    // from anything else, with the connection sentence and never the network layer's words.
    void uploadFailuresShowTheConnectionSentence_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("time-out") << "timeout";
        QTest::newRow("refused port") << "refused";
        QTest::newRow("unknown host") << "unknown host";
    }
    void uploadFailuresShowTheConnectionSentence()
    {
        QFETCH(QString, failure);
        std::unique_ptr<ApiService> other;
        ApiService *api = m_api.get();
        if (failure == QLatin1String("timeout")) {
            CannedHttpServer::Reply stall;
            stall.stall = true;
            m_server->setReply(stall);
        } else if (failure == QLatin1String("refused")) {
            other = apiAtClosedPort();
            QVERIFY(other);
            api = other.get();
        } else {
            other = apiAt(origin(QStringLiteral("nivra-no-such-host.invalid"), 80));
            api = other.get();
        }

        // The profile form: raised unchanged.
        auto profile = start(api->updateProfile(QStringLiteral("bio"), QStringLiteral("name")), this);
        if (failure == QLatin1String("timeout")) {
            QTRY_COMPARE(m_server->count(), 1);
            m_clock->advance(15000);
        }
        QTRY_VERIFY(profile->done);
        QVERIFY(profile->failure);
        QVERIFY2(!profile->apiKind(), "the profile form raises the transfer failure itself");
        QCOMPARE(friendlyError(profile->failure, kAction), networkSentence());
        const QString homeText = home_errors::friendlyNetworkError(profile->failure);
        QVERIFY2(homeText == kTimeoutText || homeText == kHomeConnection, qPrintable(homeText));

        // A reel: the client's own Persian sentence, nothing of Qt's.
        if (failure != QLatin1String("timeout")) {
            auto reel = start(api->saveReel({{QStringLiteral("caption"), QStringLiteral("c")}}), this);
            QTRY_VERIFY(reel->done);
            QCOMPARE(reel->apiMessage(), kConnectionText);
            QCOMPARE(friendlyError(reel->failure, kAction), kConnectionText);
        }
    }

    // A transfer broken off before its answer: Persian on the screen, the connection sentence
    // where the action is named.
    void cancelledTransfer()
    {
        const TransportError cancelled(TransportError::Kind::Cancelled, QStringLiteral("Operation canceled"));
        const ApiException raised = ApiService::friendlyError(cancelled);
        QCOMPARE(raised.kind(), ApiException::Kind::Cancelled);
        QVERIFY2(!hasLatinLetters(raised.message()), qPrintable(raised.message()));
        QCOMPARE(friendlyError(std::make_exception_ptr(raised), kAction), networkSentence());
        QCOMPARE(friendlyError(std::make_exception_ptr(cancelled), kAction), networkSentence());

        const TransportError other(TransportError::Kind::Other, QStringLiteral("Too many redirects"));
        QVERIFY(!hasLatinLetters(ApiService::friendlyError(other).message()));
        QCOMPARE(friendlyError(std::make_exception_ptr(ApiService::friendlyError(other)), kAction), networkSentence());
        // An upload's answer outside 2xx is the server's doing, not the connection's.
        const TransportError status(TransportError::Kind::BadResponse, QStringLiteral("HTTP 502"), 502);
        QCOMPARE(friendlyError(std::make_exception_ptr(status), kAction), genericSentence());
    }

    // An answer whose bytes do not fit its charset is a failure of our own type, not a text
    // with a type name in it that someone has to strip again.
    void undecodableAnswerIsATypedFailure()
    {
        try {
            ApiService::decodeBody("application/json; charset=utf-8", "{\"a\":\"\xff\"}");
            QFAIL("no failure");
        } catch (const TransportError &e) {
            QCOMPARE(e.kind(), TransportError::Kind::Undecodable);
            QVERIFY2(!QString::fromUtf8(e.what()).contains(QLatin1String("Exception")), e.what());
            const ApiException raised = ApiService::friendlyError(e);
            QCOMPARE(raised.kind(), ApiException::Kind::BadAnswer);
            QVERIFY2(!hasLatinLetters(raised.message()), qPrintable(raised.message()));
        }
        try {
            ApiService::decodeBody("text/plain; charset=us-ascii", "a\x80");
            QFAIL("no failure");
        } catch (const TransportError &e) {
            QCOMPARE(e.kind(), TransportError::Kind::Undecodable);
            QVERIFY2(!QString::fromUtf8(e.what()).contains(QLatin1String("Exception")), e.what());
        }
    }

    // A broken answer's shape is judged by its type, whatever its English text says.
    void brokenShapeIsJudgedByItsType()
    {
        QCOMPARE(friendlyError(std::make_exception_ptr(ApiFormatError("network list element is not an object")), kAction),
                 genericSentence());
    }

    // The error page of a broken server can be megabytes; its message needs only the first
    // couple of hundred characters, and reading it stays cheap on the UI thread.
    void hugeErrorPageIsReadQuickly()
    {
        QString page = QStringLiteral("<!DOCTYPE html><html><head><title>500</title><style>");
        while (page.size() < 300000)
            page += QStringLiteral(".frame{color:#c00;margin:0 4px} .trace pre{white-space:pre-wrap}\n");
        page += QStringLiteral("</style></head><body><h1>Whoops, something went wrong</h1>\n");
        const QString head = page;
        while (page.size() < 4 * 1024 * 1024) {
            page += QStringLiteral("<div class=\"frame\"><span class=\"n\">#%1</span> <code>/var/www/nivra/api.php(%1)"
                                   "</code>: <b>handler</b>(<i>Array</i>)</div>\n")
                        .arg(page.size());
        }
        page += QStringLiteral("</body></html>");

        // Timed against stripping the whole page of its tags, on the same machine at the same
        // moment (the fastest of three tries each), so a busy machine slows both alike.
        QString message;
        qint64 ms = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            try {
                ApiService::unwrap(500, page, {kToken});
            } catch (const ApiException &e) {
                message = e.message();
            }
            ms = std::min(ms, timer.elapsed());
        }
        qint64 strippedMs = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QString stripped = QString(page).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
            QVERIFY(!stripped.isEmpty());
            strippedMs = std::min(strippedMs, timer.elapsed());
        }
        qInfo("a %lld-character error page became its message in %lld ms (stripping it whole: %lld ms)", qlonglong(page.size()),
              qlonglong(ms), qlonglong(strippedMs));
        QVERIFY2(message.startsWith(QStringLiteral("خطای PHP: ")), qPrintable(message.left(300)));
        QVERIFY(message.endsWith(QLatin1String("...")));
        QCOMPARE(message.size(), QStringLiteral("خطای PHP: ").size() + 200 + 3);
        // The cut text is the start of the page's text, as for a short page.
        QString shortPage = head + QStringLiteral("<p>") + QString(300, QLatin1Char('x'));
        QString shortMessage;
        try {
            ApiService::unwrap(500, shortPage);
        } catch (const ApiException &e) {
            shortMessage = e.message();
        }
        QCOMPARE(message.left(150), shortMessage.left(150));
        // Measured at 7 to 20 ms against about 300 ms for the whole page stripped.
        QVERIFY2(ms * 4 < strippedMs, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(ms).arg(strippedMs)));
    }
};

QTEST_GUILESS_MAIN(TestApiErrors)
#include "test_api_errors.moc"
