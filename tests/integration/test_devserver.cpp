// The dev server over loopback: envelope, sign-in, actions, media Range, faults, bad input.
#include "database.h"
#include "dev_server.h"
#include "sample_data.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

using namespace nivra::test;
using devserver::Fault;

namespace {

// A finished exchange copied out of the QNetworkReply, so a test can keep, compare or overwrite it
// after the reply object is gone. The defaults describe an exchange without an answer: status 0,
// empty body, no headers. Tests for dropped connections compare against that 0.
struct Reply
{
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QHash<QByteArray, QByteArray> headers;
    qint64 elapsedMs = 0;

    // Parsed anew from the body on each call. A body that isn't a JSON object, for instance one
    // with a warning printed before the brace, gives an empty object, so data() is then undefined
    // and ok() and isError() are both false.
    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    [[nodiscard]] QJsonValue data() const { return json().value(QStringLiteral("data")); }
    // Needs the HTTP status and the envelope to agree. A body that says success under status 500
    // is not ok() here, and it isn't isError() either, so tests of such answers look at status and
    // body directly.
    [[nodiscard]] bool ok() const { return status == 200 && json().value(QStringLiteral("status")).toString() == QLatin1String("success"); }
    // Looks at the envelope alone and ignores the HTTP status. Tests that care about the code
    // compare status separately, since a refusal has to carry both a fitting code and an error
    // envelope.
    [[nodiscard]] bool isError() const { return json().value(QStringLiteral("status")).toString() == QLatin1String("error"); }
    [[nodiscard]] QString message() const { return json().value(QStringLiteral("message")).toString(); }
};

// A small blocking HTTP client for one fixture. It keeps a reference to the fixture, so the
// fixture has to be declared first and outlive it. Tests that act as two people make two clients,
// each with its own token and its own network manager.
class Client
{
public:
    explicit Client(DevServerFixture &fx)
        : m_fx(fx)
    {
    }

    // Empty means signed out: api() then adds no token parameter and auth() gives no header. Tests
    // assign it directly to switch between sessions, and the next request picks up the new value.
    QString token;

    // Starts the request, spins a local event loop until the reply has finished, then copies the
    // result. The server lives in the same thread, so a wait without a running event loop would
    // keep it from ever answering. A multipart body takes precedence over the method and the plain
    // body.
    Reply send(const QByteArray &method, const QUrl &url, const QByteArray &body = {}, const QByteArray &contentType = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {}, int timeoutMs = 10000, QHttpMultiPart *multi = nullptr)
    {
        QNetworkRequest req(url);
        // Gives up when no data moves for this long, and the aborted reply still emits finished.
        // Without it a stalled answer would leave the loop below running for good.
        req.setTransferTimeout(timeoutMs);
        // Left unset when empty. Multipart callers depend on that, because Qt then writes the
        // header itself, with the boundary that separates the parts.
        if (!contentType.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        for (const auto &h : headers)
            req.setRawHeader(h.first, h.second);
        // Started before the request is handed over, so the measured time covers connecting and
        // the server's delay. The delay test compares elapsedMs with the delay it asked for.
        QElapsedTimer t;
        t.start();
        QNetworkReply *reply = nullptr;
        // The multipart object still belongs to the caller, who deletes it once send() has
        // returned. By then the reply has finished and the body is no longer being read.
        if (multi)
            reply = m_nam.post(req, multi);
        else if (method == "GET")
            reply = m_nam.get(req);
        else if (method == "HEAD")
            reply = m_nam.head(req);
        else
            reply = m_nam.sendCustomRequest(req, method, body);
        // The finished signal is delivered from the event loop, so connecting after the request
        // was issued and before exec() misses nothing. Failed, timed-out and aborted requests
        // finish too, which is why no separate error signal is needed to leave the loop.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reply r;
        // When the connection ends before a status has arrived, the attribute is an invalid
        // variant and toInt() makes it 0. That is how a reply without an HTTP answer is told from
        // an HTTP error.
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply that was aborted may already be closed, and reading a closed device only
        // produces a warning. The body then stays empty.
        if (reply->isOpen())
            r.body = reply->readAll();
        r.error = reply->error();
        // Names are put in lower case because HTTP header names ignore case while the hash
        // doesn't. Look-ups in the tests therefore use forms such as "content-type". If a name is
        // listed twice, the last value remains.
        for (const auto &h : reply->rawHeaderPairs())
            r.headers.insert(h.first.toLower(), h.second);
        r.elapsedMs = t.elapsed();
        // Deletion is left to the event loop, as Qt asks for replies, so the values above have to
        // be copied out first. Nothing in Reply points back into the network reply.
        reply->deleteLater();
        return r;
    }

    // Puts the action first, then the parameters in the order given, then the token. The request
    // log test compares the query names in exactly this order, so moving a step here breaks it.
    QUrl api(const QString &action, const QList<QPair<QString, QString>> &params = {}, bool withToken = true) const
    {
        QUrl url(m_fx.apiUrl());
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("action"), action);
        // QUrlQuery expects values that are already percent-encoded where a character has a
        // meaning of its own. Without this an '&' would begin a new parameter and a '+' would go
        // out bare and be read as a space. Parameter names are added as they are, so they have to
        // be plain.
        for (const auto &p : params)
            q.addQueryItem(p.first, QString::fromUtf8(QUrl::toPercentEncoding(p.second)));
        // A signed-out client leaves the parameter out altogether instead of sending an empty one.
        // withToken set to false does the same for a client that has a token.
        if (withToken && !token.isEmpty())
            q.addQueryItem(QStringLiteral("token"), token);
        url.setQuery(q);
        return url;
    }

    // Gives the header form of the session token. get() and post() send it next to the query form,
    // so both carry the same value. The server answers 401 when the two differ, as tokenChecks()
    // shows.
    QList<QPair<QByteArray, QByteArray>> auth() const
    {
        if (token.isEmpty())
            return {};
        return {{"Authorization", "Bearer " + token.toUtf8()}};
    }

    // Parameters travel in the URL and nothing in the body. The token goes out twice, in the query
    // through api() and in the header through auth(), when one is set.
    Reply get(const QString &action, const QList<QPair<QString, QString>> &params = {})
    {
        return send("GET", api(action, params), {}, {}, auth());
    }

    // The fields go into the body as a form, while action and token stay in the URL. The log
    // therefore lists action and token under the query names and just the fields under the form
    // names.
    Reply post(const QString &action, const QList<QPair<QString, QString>> &fields = {})
    {
        QUrlQuery form;
        // Names and values are encoded before QUrlQuery sees them. The text "a b+c" becomes
        // "a%20b%2Bc", so the server can tell the typed plus from a space. A bare '+' in a form
        // body would be decoded as a space.
        for (const auto &f : fields)
            form.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(f.first)), QString::fromUtf8(QUrl::toPercentEncoding(f.second)));
        return send("POST", api(action), form.query(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded", auth());
    }

    QNetworkAccessManager &nam() { return m_nam; }

private:
    // Held by reference for its API address, not owned. Declaring the client after the fixture
    // gives the right order of destruction.
    DevServerFixture &m_fx;
    // One per client, so connections kept alive by one client aren't reused by another. The fault
    // test makes a second client for just that reason.
    QNetworkAccessManager m_nam;
};

QString str(qint64 n)
{
    return QString::number(n);
}

} // namespace

// Each test builds its own fixture, so writes, faults and log entries of one test don't reach the
// next. Slots ending in _data supply rows, and the slot of the same name without the ending runs
// once per row, again with a new fixture. Server and clients share the thread, so waits have to
// keep the event loop running.
class TestDevServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homePreloadHasEverySection()
    {
        DevServerFixture fx;
        QVERIFY(fx.isListening());
        Client c(fx);
        // The demo session is needed for the sections that belong to a person, such as
        // continue_watching, which the loop below expects to be filled.
        c.token = fx.demoToken();
        const Reply r = c.get(QStringLiteral("home_preload"));
        QVERIFY2(r.ok(), r.body.left(300));
        // Compared as a whole, charset included, so another spelling or order of the parts would
        // fail even where it means the same.
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        const QJsonObject data = r.data().toObject();
        const QStringList sections = {QStringLiteral("all"), QStringLiteral("trending"), QStringLiteral("movies"), QStringLiteral("series"),
                                      QStringLiteral("new_releases"), QStringLiteral("continue_watching"), QStringLiteral("updated_series"),
                                      QStringLiteral("best_recent_movies"), QStringLiteral("best_recent_series"), QStringLiteral("anime"),
                                      QStringLiteral("sliders"), QStringLiteral("playlists"), QStringLiteral("reels")};
        // The two checks separate two failures. toArray() turns a missing key or a value of
        // another type into an empty array, so without isArray() a missing section would look like
        // an empty one. The section name is the failure message.
        for (const QString &s : sections) {
            QVERIFY2(data.value(s).isArray(), qPrintable(s));
            QVERIFY2(!data.value(s).toArray().isEmpty(), qPrintable(s));
        }
        // Every title of a list has the strict keys with the types the client insists on.
        for (const QJsonValue &v : data.value(QStringLiteral("all")).toArray()) {
            // The checks ask for JSON types, not for values that could be converted. An id sent as
            // the text "5" fails isDouble(), and a null address fails isString(), while an empty
            // string passes.
            const QJsonObject t = v.toObject();
            QVERIFY(t.value(QStringLiteral("id")).isDouble());
            QVERIFY(t.value(QStringLiteral("title")).isString());
            QVERIFY(t.value(QStringLiteral("poster_url")).isString());
            QVERIFY(t.value(QStringLiteral("video_url")).isString());
        }
        // The movies row holds no series; the anime row only anime.
        for (const QJsonValue &v : data.value(QStringLiteral("movies")).toArray())
            QCOMPARE(v.toObject().value(QStringLiteral("is_series")).toInt(), 0);
        // toInt() gives 0 for a missing key or a value that isn't a number, so a title in this row
        // has to carry the flag as the number 1 to pass.
        for (const QJsonValue &v : data.value(QStringLiteral("anime")).toArray())
            QCOMPARE(v.toObject().value(QStringLiteral("is_anime")).toInt(), 1);
        // An absolute address in the data carries this server's origin.
        QVERIFY(!r.body.contains("{origin}"));
    }

    // Runs as one story over a single server, where each step depends on the ones before. The
    // token field of the client is switched between signed out, the first session and the second
    // session, so moving a step also changes who is asking.
    void signInAndSessions()
    {
        DevServerFixture fx;
        Client c(fx);
        const QString demo = devserver::DevServer::demoUsername();
        const QString pass = devserver::DevServer::demoPassword();

        // The client has no token yet, so sign-in is tried as a signed-out person would. A wrong
        // password has to give status 401 and a message to show, both in the error envelope.
        Reply r = c.post(QStringLiteral("login"), {{QStringLiteral("identifier"), demo}, {QStringLiteral("password"), QStringLiteral("wrong")}});
        QVERIFY(r.isError());
        QCOMPARE(r.status, 401);
        QVERIFY(!r.message().isEmpty());

        r = c.post(QStringLiteral("login"), {{QStringLiteral("identifier"), demo}, {QStringLiteral("password"), pass}});
        QVERIFY2(r.ok(), r.body);
        const QJsonObject user = r.data().toObject();
        // Kept apart from the client because the next sign-in must happen before either token is
        // used. Both sessions are then open at the same time.
        const QString first = user.value(QStringLiteral("token")).toString();
        QCOMPARE(user.value(QStringLiteral("username")).toString(), demo);
        QVERIFY(user.value(QStringLiteral("id")).isDouble());
        QVERIFY(first.size() >= 32);

        // The identifier may also be the e-mail; every sign-in is its own session.
        r = c.post(QStringLiteral("login"), {{QStringLiteral("identifier"), QStringLiteral("demo@example.com")}, {QStringLiteral("password"), pass}});
        QVERIFY(r.ok());
        const QString second = r.data().toObject().value(QStringLiteral("token")).toString();
        // Same user and same password, yet another token. The logout below relies on this: if
        // sign-ins shared a token, ending one would end both.
        QVERIFY(second != first);

        // Shows the first token working, ends that session, and repeats the identical read. Since
        // nothing but the logout lies between the two reads, the 401 can only come from the ended
        // session.
        c.token = first;
        QVERIFY(c.get(QStringLiteral("get_profile"), {{QStringLiteral("user_id"), str(fx.demoUserId())}}).ok());
        QVERIFY(c.post(QStringLiteral("logout")).ok());
        r = c.get(QStringLiteral("get_profile"), {{QStringLiteral("user_id"), str(fx.demoUserId())}});
        QVERIFY(r.isError());
        QCOMPARE(r.status, 401);
        c.token = second; // the other session lives on
        QVERIFY(c.get(QStringLiteral("get_profile"), {{QStringLiteral("user_id"), str(fx.demoUserId())}}).ok());

        // Registration: the new user is signed in and can sign in again; names are unique.
        c.token.clear();
        // The token was cleared just before, so the account is made by a signed-out client. The
        // answer already holds a token, which means no separate sign-in is needed after
        // registering.
        r = c.post(QStringLiteral("register"), {{QStringLiteral("username"), QStringLiteral("new_user")}, {QStringLiteral("display_name"), QStringLiteral("کاربر تازه")},
                                                 {QStringLiteral("contact"), QStringLiteral("new@example.com")}, {QStringLiteral("password"), QStringLiteral("secret123")}});
        QVERIFY2(r.ok(), r.body);
        QVERIFY(!r.data().toObject().value(QStringLiteral("token")).toString().isEmpty());
        QCOMPARE(r.data().toObject().value(QStringLiteral("display_name")).toString(), QStringLiteral("کاربر تازه"));
        // Differs from the first name in letter case alone, so the 409 shows that names are
        // compared without regard to case. The empty display name and contact don't stop the
        // request before that check.
        r = c.post(QStringLiteral("register"), {{QStringLiteral("username"), QStringLiteral("NEW_USER")}, {QStringLiteral("display_name"), QString()},
                                                 {QStringLiteral("contact"), QString()}, {QStringLiteral("password"), QStringLiteral("secret123")}});
        QCOMPARE(r.status, 409);
        // Asks the server object directly instead of going over HTTP. It shows that the stored
        // form of the password still matches the one that was typed.
        QVERIFY(!fx.server().signIn(QStringLiteral("new_user"), QStringLiteral("secret123")).isEmpty());
        // Passwords are kept hashed, never as given.
        const QJsonArray stored = fx.server().database().rows(QStringLiteral("SELECT * FROM users WHERE username = 'new_user'"));
        // The whole row is turned into text and searched, so the password would be noticed in
        // whichever column it had ended up in.
        QVERIFY(!QJsonDocument(stored).toJson().contains("secret123"));
    }

    // Tokens are written as "good", "bad" or empty because a real one exists only after the test
    // has built its fixture. tokenChecks() swaps the words for values. The expected codes keep
    // three cases apart: 401 for no valid session, 403 for a valid session asking for someone
    // else, 400 for a malformed id.
    void tokenChecks_data()
    {
        QTest::addColumn<QString>("headerToken");
        QTest::addColumn<QString>("queryToken");
        QTest::addColumn<QString>("userId"); // "self" for the demo user's id
        QTest::addColumn<int>("status");

        QTest::newRow("both, matching") << "good" << "good" << "self" << 200;
        QTest::newRow("header only") << "good" << "" << "self" << 200;
        QTest::newRow("query only") << "" << "good" << "self" << 200;
        QTest::newRow("none") << "" << "" << "self" << 401;
        QTest::newRow("wrong token") << "bad" << "bad" << "self" << 401;
        // Either token alone would decide differently here: the header's is valid and the query's
        // isn't. The request is refused instead of one place winning over the other.
        QTest::newRow("header and query differ") << "good" << "bad" << "self" << 401;
        // The session is valid and the id well formed, so this isn't 401 or 400. It relies on the
        // demo user having an id other than 2.
        QTest::newRow("another user's id") << "good" << "good" << "2" << 403;
        QTest::newRow("user id not a number") << "good" << "good" << "abc" << 400;
    }

    void tokenChecks()
    {
        QFETCH(QString, headerToken);
        QFETCH(QString, queryToken);
        QFETCH(QString, userId);
        QFETCH(int, status);
        DevServerFixture fx;
        Client c(fx);
        const QString good = fx.demoToken();
        // Turns a row's word into the value to send. Anything but "good" and "bad" becomes an
        // empty string, and the code below then leaves out the parameter or the header completely.
        auto resolve = [&](const QString &t) { return t == QLatin1String("good") ? good : t == QLatin1String("bad") ? QStringLiteral("0123456789abcdef") : QString(); };
        // Built by hand because Client::api() and auth() would put the same token in both places,
        // and these rows need the two to vary independently.
        QUrl url(fx.apiUrl());
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("action"), QStringLiteral("get_favorites"));
        q.addQueryItem(QStringLiteral("user_id"), userId == QLatin1String("self") ? str(fx.demoUserId()) : userId);
        if (!resolve(queryToken).isEmpty())
            q.addQueryItem(QStringLiteral("token"), resolve(queryToken));
        url.setQuery(q);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!resolve(headerToken).isEmpty())
            headers.append({"Authorization", "Bearer " + resolve(headerToken).toUtf8()});
        const Reply r = c.send("GET", url, {}, {}, headers);
        QCOMPARE(r.status, status);
        // Ties envelope and status together: an error envelope must come with each refused row and
        // must be absent from each accepted one.
        QCOMPARE(r.isError(), status != 200);
        if (status != 200)
            QVERIFY(!r.message().isEmpty());
    }

    void notificationLinksNameTheKindInThePath()
    {
        // The app reads a notification's link as "nivra://<any host>/<kind>/<id>": a reply and
        // a follow of another user carry links of that shape, the reply with its parent.
        DevServerFixture fx;
        // The password given here is the one signIn() uses a few lines below. The returned id is
        // later sent as follower_id, so it has to belong to the account that signs in.
        const qint64 other = fx.server().seed().addUser({QStringLiteral("link_checker"), QString(), QStringLiteral("pass-2024"), QString(), false, false});
        // Written by the demo user on title 3. Both facts matter later: the reply notifies the
        // comment's writer, and the notification's link ends in the title's id, "/3".
        const qint64 demoComment = fx.server().seed().addComment({3, fx.demoUserId(), QStringLiteral("نظر"), 0, 4, false, false, 0});
        Client them(fx);
        them.token = fx.server().signIn(QStringLiteral("link_checker"), QStringLiteral("pass-2024"));
        // The reply comes before the follow, and the list gives the newest notification first.
        // That is why the follow is expected at index 0 and the reply at index 1 below. Swapping
        // the two writes would swap the indexes.
        Reply r = them.post(QStringLiteral("reply_comment"), {{QStringLiteral("comment_id"), str(demoComment)}, {QStringLiteral("text"), QStringLiteral("پاسخ")}});
        QVERIFY2(r.ok(), r.body);
        const qint64 replyId = r.data().toObject().value(QStringLiteral("comment_id")).toInteger();
        QVERIFY2(them.post(QStringLiteral("toggle_follow"), {{QStringLiteral("follower_id"), str(other)}, {QStringLiteral("following_id"), str(fx.demoUserId())}}).ok(),
                 "follow");
        Client me(fx);
        me.token = fx.demoToken();
        r = me.get(QStringLiteral("get_notifications"), {{QStringLiteral("user_id"), str(fx.demoUserId())}});
        QVERIFY(r.ok());
        const QJsonArray notes = r.data().toArray();
        // A lower bound, since the sample data may hold older notifications for the demo user. The
        // two looked at are the newest, so older ones don't disturb the indexes.
        QVERIFY(notes.size() >= 2);
        // A link to a person ends in the username, while a link to a title ends in the numeric id.
        // Code that reads these links can't treat the last part as a number without looking at the
        // kind first.
        const QJsonObject follow = notes.at(0).toObject();
        QCOMPARE(follow.value(QStringLiteral("type")).toString(), QStringLiteral("new_follower"));
        QCOMPARE(follow.value(QStringLiteral("deep_link")).toString(), QStringLiteral("nivra://open/user/link_checker"));
        const QJsonObject reply = notes.at(1).toObject();
        QCOMPARE(reply.value(QStringLiteral("type")).toString(), QStringLiteral("movie_comment_reply"));
        QCOMPARE(reply.value(QStringLiteral("deep_link")).toString(), QStringLiteral("nivra://open/movie/3"));
        // The link names just the title. The ids of the new reply and of the comment it answers
        // travel in the separate data object, as numbers.
        const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
        QCOMPARE(data.value(QStringLiteral("comment_id")).toInteger(), replyId);
        QCOMPARE(data.value(QStringLiteral("parent_comment_id")).toInteger(), demoComment);
    }

    // A long scenario on one server: each block writes through the API and reads the result back
    // through another action. Later blocks count on the order, above all the notification block,
    // which expects the accepted follow request to be the newest event.
    void writesAreVisibleToLaterReads()
    {
        DevServerFixture fx;
        Client c(fx);
        c.token = fx.demoToken();
        const QString me = str(fx.demoUserId());

        // A comment with a rating, then a reply and a like.
        Reply r = c.post(QStringLiteral("add_comment"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("3")},
                                                          {QStringLiteral("comment"), QStringLiteral("نظر آزمایشی + علامت")}, {QStringLiteral("has_spoiler"), QStringLiteral("1")},
                                                          {QStringLiteral("rating"), QStringLiteral("4.5")}});
        QVERIFY2(r.ok(), r.body);
        // The id given by the server links the steps: the reply and the like are sent to it, and
        // the read below finds the comment by it.
        const qint64 commentId = r.data().toObject().value(QStringLiteral("comment_id")).toInteger();
        QVERIFY(c.post(QStringLiteral("reply_comment"), {{QStringLiteral("comment_id"), str(commentId)}, {QStringLiteral("text"), QStringLiteral("پاسخ")}}).ok());
        QVERIFY(c.post(QStringLiteral("like_comment"), {{QStringLiteral("comment_id"), str(commentId)}}).ok());
        r = c.get(QStringLiteral("get_comments"), {{QStringLiteral("movie_id"), QStringLiteral("3")}});
        QVERIFY(r.ok());
        QJsonObject mine;
        // Searches by id instead of taking the first entry, as title 3 may have comments from the
        // sample data. If the comment isn't in the list, mine stays an empty object and the text
        // comparison below fails.
        for (const QJsonValue &v : r.data().toArray()) {
            if (v.toObject().value(QStringLiteral("id")).toInteger() == commentId)
                mine = v.toObject();
        }
        QCOMPARE(mine.value(QStringLiteral("comment")).toString(), QStringLiteral("نظر آزمایشی + علامت")); // '+' and spaces decoded
        QCOMPARE(mine.value(QStringLiteral("rating")).toDouble(), 4.5);
        QCOMPARE(mine.value(QStringLiteral("has_spoiler")).toInt(), 1);
        QCOMPARE(mine.value(QStringLiteral("likes")).toInt(), 1);
        QCOMPARE(mine.value(QStringLiteral("replies")).toArray().size(), 1);

        // Watch state: saved, then seen by the status and by continue watching.
        QVERIFY(c.post(QStringLiteral("save_watch_status"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("2")},
                                                              {QStringLiteral("position"), QStringLiteral("50")}, {QStringLiteral("duration"), QStringLiteral("180")},
                                                              {QStringLiteral("quality"), QStringLiteral("720p")}}).ok());
        // Position 50 of 180 seconds must come back as unfinished. The seconds are sent under
        // "duration" but read back under "duration_seconds", so the two names aren't
        // interchangeable.
        r = c.get(QStringLiteral("get_watch_status"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("2")}});
        QCOMPARE(r.data().toObject().value(QStringLiteral("position")).toInt(), 50);
        QCOMPARE(r.data().toObject().value(QStringLiteral("duration_seconds")).toInt(), 180);
        QCOMPARE(r.data().toObject().value(QStringLiteral("is_completed")).toInt(), 0);
        // The same title is saved again near its end: 178 of 180 leaves 2 seconds, and
        // is_completed turns to 1 though the client never sent such a flag. Together with 50 of
        // 180 this brackets the limit without fixing its exact place.
        QVERIFY(c.post(QStringLiteral("save_watch_status"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("2")},
                                                              {QStringLiteral("position"), QStringLiteral("178")}, {QStringLiteral("duration"), QStringLiteral("180")}}).ok());
        r = c.get(QStringLiteral("get_watch_status"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("2")}});
        QCOMPARE(r.data().toObject().value(QStringLiteral("is_completed")).toInt(), 1);
        // Goes back to position 50 so that the title is unfinished again before continue watching
        // is read. It is also the latest save, which is why the title is expected first in that
        // list.
        QVERIFY(c.post(QStringLiteral("save_watch_status"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("2")},
                                                              {QStringLiteral("position"), QStringLiteral("50")}, {QStringLiteral("duration"), QStringLiteral("180")},
                                                              {QStringLiteral("quality"), QStringLiteral("720p")}}).ok());
        r = c.get(QStringLiteral("get_continue_watching"), {{QStringLiteral("user_id"), me}});
        QCOMPARE(r.data().toArray().first().toObject().value(QStringLiteral("id")).toInt(), 2);
        // An episode of another title is refused.
        r = c.post(QStringLiteral("save_watch_status"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("2")},
                                                          {QStringLiteral("position"), QStringLiteral("5")}, {QStringLiteral("duration"), QStringLiteral("20")},
                                                          {QStringLiteral("episode_id"), QStringLiteral("1")}});
        // The title and the episode may both exist, so the code is 400 for a pair that doesn't
        // belong together, not 404.
        QCOMPARE(r.status, 400);

        // Favourites.
        QVERIFY(c.post(QStringLiteral("add_favorite"), {{QStringLiteral("user_id"), me}, {QStringLiteral("movie_id"), QStringLiteral("11")}}).ok());
        // Takes the first entry, so the newest favourite has to lead the list. Favourites already
        // in the sample data would otherwise come before title 11.
        r = c.get(QStringLiteral("get_favorites"), {{QStringLiteral("user_id"), me}});
        QCOMPARE(r.data().toArray().first().toObject().value(QStringLiteral("movie_id")).toInt(), 11);

        // Following a private user makes a request; the request is seen by that user.
        const qint64 ali = fx.server().userId(QStringLiteral("sina")); // private, not followed yet
        r = c.post(QStringLiteral("toggle_follow"), {{QStringLiteral("follower_id"), me}, {QStringLiteral("following_id"), str(ali)}});
        // The toggle reports the state it led to. For a private person that is "requested", and it
        // becomes "following" only after the other side accepts below.
        QCOMPARE(r.data().toObject().value(QStringLiteral("status")).toString(), QStringLiteral("requested"));
        // A second client with its own session, so the demo session in c stays as it is. The
        // request has to be accepted by the person who received it.
        Client other(fx);
        other.token = fx.server().signIn(QStringLiteral("sina"), QStringLiteral("nivra-sample-2024"));
        r = other.get(QStringLiteral("get_follow_requests"));
        // Looks through the whole list, because other people may have asked this person too. The
        // id in an entry is that of the one who asked, not of the request.
        bool found = false;
        for (const QJsonValue &v : r.data().toArray())
            found = found || v.toObject().value(QStringLiteral("id")).toInteger() == fx.demoUserId();
        QVERIFY(found);
        QVERIFY(other.post(QStringLiteral("accept_follow_request"), {{QStringLiteral("follower_id"), me}}).ok());
        // Read by the demo user again. Acceptance changes two things together: the status becomes
        // "following" and the private person's content becomes visible.
        r = c.get(QStringLiteral("public_profile"), {{QStringLiteral("user_id"), str(ali)}});
        QCOMPARE(r.data().toObject().value(QStringLiteral("follow_status")).toString(), QStringLiteral("following"));
        QCOMPARE(r.data().toObject().value(QStringLiteral("can_see_content")).toBool(), true);

        // Notifications: the accepted request reached the demo user.
        r = c.get(QStringLiteral("get_notifications"), {{QStringLiteral("user_id"), me}});
        QCOMPARE(r.data().toArray().first().toObject().value(QStringLiteral("type")).toString(), QStringLiteral("follow_accepted"));
        // Checked to be above zero first, since a count of 0 after marking would prove nothing if
        // there had been nothing unread.
        const qint64 unread = c.get(QStringLiteral("get_unread_notification_count"), {{QStringLiteral("user_id"), me}}).data().toObject().value(QStringLiteral("count")).toInteger();
        QVERIFY(unread > 0);
        QVERIFY(c.post(QStringLiteral("mark_all_notifications_read")).ok());
        QCOMPARE(c.get(QStringLiteral("get_unread_notification_count"), {{QStringLiteral("user_id"), me}}).data().toObject().value(QStringLiteral("count")).toInt(), 0);
    }

    // What tests seed without SQL is what the API answers from: a new user signs in and is
    // private, a new title is found and has its comment and its reply, a favourite, trending
    // titles, a room with its members, read notifications, follow requests cleared away.
    void seedingShowsThroughTheApi()
    {
        DevServerFixture fx;
        // A reference into the server, so it is valid just as long as the fixture. Changes made
        // through it show in the next API answer without a restart.
        devserver::DevSeed &seed = fx.server().seed();
        // Signed out until the demo token is set further down. The reads of details, search and
        // comments before that point therefore also show that these need no session.
        Client c(fx);

        // Fields left unset take defaults, as the second user below shows, who gets nothing but a
        // username.
        devserver::DevSeed::User person;
        person.username = QStringLiteral("seeded.user");
        person.displayName = QStringLiteral("کاربر کاشته");
        person.password = QStringLiteral("seeded-pass");
        person.isPrivate = true;
        const qint64 userId = seed.addUser(person);
        QCOMPARE(fx.server().userId(QStringLiteral("seeded.user")), userId);
        QVERIFY(fx.server().signIn(QStringLiteral("seeded.user"), QStringLiteral("seeded-pass")).size() >= 32);
        QVERIFY(seed.isPrivate(userId));
        seed.setPrivate(userId, false);
        QVERIFY(!seed.isPrivate(userId));
        devserver::DevSeed::User other;
        other.username = QStringLiteral("seeded_other");
        const qint64 otherId = seed.addUser(other);
        // No password was set for this user, yet the sample users' common password signs in, so
        // that is what addUser() falls back to.
        QVERIFY(!fx.server().signIn(QStringLiteral("seeded_other"), QStringLiteral("nivra-sample-2024")).isEmpty());

        devserver::DevSeed::Title title;
        title.title = QStringLiteral("Zephyrine Tide");
        title.persianTitle = QStringLiteral("موج زفیرین");
        title.year = 2021;
        title.rating = 8.5;
        title.views = 42;
        title.genres = {QStringLiteral("Drama")};
        // Extra keys for the title's API record. The description isn't a field of Title, but it
        // comes back from get_movie_details next to the fields that are.
        title.record = {{QStringLiteral("description"), QStringLiteral("شرح")}};
        const qint64 titleId = seed.addTitle(title);
        QVERIFY(titleId > 0);
        QCOMPARE(seed.titleRecord(titleId).value(QStringLiteral("title")).toString(), QStringLiteral("Zephyrine Tide"));
        Reply r = c.get(QStringLiteral("get_movie_details"), {{QStringLiteral("id"), str(titleId)}});
        QVERIFY2(r.ok(), r.body);
        QCOMPARE(r.data().toObject().value(QStringLiteral("persian_title")).toString(), QStringLiteral("موج زفیرین"));
        QCOMPARE(r.data().toObject().value(QStringLiteral("description")).toString(), QStringLiteral("شرح"));
        // Searches for one word of the Persian title, so a match inside the name is enough.
        // Expecting exactly one hit requires that the sample titles don't contain this made-up
        // word.
        r = c.get(QStringLiteral("search"), {{QStringLiteral("q"), QStringLiteral("زفیرین")}});
        QVERIFY2(r.ok(), r.body);
        QCOMPARE(r.data().toArray().size(), 1);
        QCOMPARE(r.data().toArray().first().toObject().value(QStringLiteral("id")).toInteger(), titleId);
        // Being last in id order means the new title got a higher id than the sample titles. The
        // second check shows that the optional count limits the list.
        QCOMPARE(seed.titleRecords(devserver::DevSeed::Order::ById).last().value(QStringLiteral("id")).toInteger(), titleId);
        QCOMPARE(seed.titleRecords(devserver::DevSeed::Order::BestRated, 3).size(), 3);

        devserver::DevSeed::Comment comment;
        comment.titleId = titleId;
        comment.userId = userId;
        comment.text = QStringLiteral("دیدنی بود");
        comment.rating = 4.5;
        comment.pinned = true;
        const qint64 commentId = seed.addComment(comment);
        devserver::DevSeed::Comment reply;
        reply.titleId = titleId;
        reply.userId = otherId;
        reply.text = QStringLiteral("موافقم");
        // A parent id makes this a reply. get_comments() must then show one top-level entry with
        // the reply nested inside it, not two entries side by side.
        reply.parentId = commentId;
        seed.addComment(reply);
        r = c.get(QStringLiteral("get_comments"), {{QStringLiteral("movie_id"), str(titleId)}});
        QVERIFY2(r.ok(), r.body);
        QCOMPARE(r.data().toArray().size(), 1);
        // The display name comes from the user seeded above and the text from the reply, so this
        // one answer joins all three seeded records.
        const QJsonObject shown = r.data().toArray().first().toObject();
        QCOMPARE(shown.value(QStringLiteral("display_name")).toString(), QStringLiteral("کاربر کاشته"));
        QCOMPARE(shown.value(QStringLiteral("replies")).toArray().first().toObject().value(QStringLiteral("text")).toString(),
                 QStringLiteral("موافقم"));

        // From here on reads belong to the demo user. The is_favorite value in the title's details
        // needs that, since it describes the person asking.
        c.token = fx.demoToken();
        const qint64 demo = fx.demoUserId();
        QVERIFY(!seed.isFavorite(demo, titleId));
        seed.addFavorite(demo, titleId);
        seed.addFavorite(demo, titleId); // once is enough
        QVERIFY(seed.isFavorite(demo, titleId));
        r = c.get(QStringLiteral("get_movie_details"), {{QStringLiteral("id"), str(titleId)}});
        QCOMPARE(r.data().toObject().value(QStringLiteral("is_favorite")).toBool(), true);
        // A single removal follows two additions. The title is no favourite afterwards, so the
        // second addition can't have left a second entry behind.
        seed.removeFavorite(demo, titleId);
        QVERIFY(!seed.isFavorite(demo, titleId));

        seed.setTrending({titleId, devserver::DevSeed::LatinMovie});
        // The list comes back with LatinMovie first although it was given last, so the order of
        // the argument isn't kept. The extra parentheses are needed because the preprocessor would
        // otherwise split the macro's argument at the comma inside the braces.
        QCOMPARE(seed.trendingTitles(), (QList<qint64>{devserver::DevSeed::LatinMovie, titleId}));
        r = c.get(QStringLiteral("get_top_searches"));
        QCOMPARE(r.data().toArray().size(), 2);
        // An empty list replaces the earlier one, which clears the trending titles. The API then
        // has to answer with an empty list.
        seed.setTrending({});
        QVERIFY(seed.trendingTitles().isEmpty());
        QVERIFY(c.get(QStringLiteral("get_top_searches")).data().toArray().isEmpty());

        const qint64 series = devserver::DevSeed::MultiSeason;
        QVERIFY(seed.seriesIds().contains(series));
        // Episodes are expected in viewing order, so the first is season 1, episode 1, and its id
        // is what firstEpisodeOf() gives. For a title without episodes, like the one seeded above,
        // that function gives 0.
        const auto episodes = seed.episodesOf(series);
        QVERIFY(episodes.size() >= 3);
        QCOMPARE(seed.firstEpisodeOf(series), episodes.first().id);
        QCOMPARE(episodes.first().season, 1);
        QCOMPARE(episodes.first().number, 1);
        QCOMPARE(seed.firstEpisodeOf(titleId), 0);

        // The host isn't listed among the guests but counts as a member: one host and one guest
        // make the members_count of 2 checked below.
        devserver::DevSeed::Room room;
        room.titleId = devserver::DevSeed::LatinMovie;
        room.hostId = demo;
        room.guests = {userId};
        room.playing = true;
        const QString code = seed.addRoom(room);
        QCOMPARE(code.size(), 6);
        // The parameter is called room_id, yet it takes the six-character code that addRoom()
        // returned, not a number.
        r = c.get(QStringLiteral("wp_get"), {{QStringLiteral("room_id"), code}});
        QVERIFY2(r.ok(), r.body);
        const QJsonObject roomJson = r.data().toObject().value(QStringLiteral("room")).toObject();
        QCOMPARE(roomJson.value(QStringLiteral("creator_id")).toInteger(), demo);
        QCOMPARE(roomJson.value(QStringLiteral("members_count")).toInt(), 2);
        QVERIFY(roomJson.value(QStringLiteral("video_url")).toString().startsWith(fx.origin() + QStringLiteral("/media/")));

        // Marks the demo user's notifications unread first, so the count has something to show
        // whatever state the sample data left. The seed's own count and the API's must then agree.
        seed.setNotificationsRead(demo, false);
        const int unread = seed.unreadNotifications(demo);
        QVERIFY(unread > 0);
        r = c.get(QStringLiteral("get_unread_notification_count"), {{QStringLiteral("user_id"), str(demo)}});
        QCOMPARE(r.data().toObject().value(QStringLiteral("count")).toInt(), unread);
        seed.setNotificationsRead(demo, true);
        QCOMPARE(seed.unreadNotifications(demo), 0);

        // The third argument makes this a pending request instead of a finished follow. The count
        // is compared with "at least 1" because the sample data may hold requests too, and then
        // with the API's list for the exact number.
        seed.addFollow(userId, demo, true);
        QVERIFY(seed.pendingFollowRequestsTo(demo) >= 1);
        const int asked = c.get(QStringLiteral("get_follow_requests")).data().toArray().size();
        QCOMPARE(asked, seed.pendingFollowRequestsTo(demo));
        // Takes no user, so it isn't limited to the demo user. Later checks in a test can't count
        // on pending requests that were there before.
        seed.clearPendingFollows();
        QCOMPARE(seed.pendingFollowRequestsTo(demo), 0);
        QVERIFY(c.get(QStringLiteral("get_follow_requests")).data().toArray().isEmpty());

        // Checked as filled before clearing, because an empty list afterwards would show nothing
        // if it had been empty from the start. This relies on the sample data giving the demo user
        // some watch state.
        QVERIFY(!c.get(QStringLiteral("get_continue_watching"), {{QStringLiteral("user_id"), str(demo)}}).data().toArray().isEmpty());
        seed.clearWatchStatus(demo);
        QVERIFY(c.get(QStringLiteral("get_continue_watching"), {{QStringLiteral("user_id"), str(demo)}}).data().toArray().isEmpty());
    }

    // The sample users' own profiles as their profile tab reads them: the counts, the verified
    // flag in each of its shapes, a missing username, bios and avatars, and playlists whose
    // numbers mix keys and types.
    void profileSamples_data()
    {
        // The numbers describe the generated sample data. Giving one of these people another
        // follower, playlist or reel there changes the expected row here, and the lists behind the
        // counts are checked against the same columns.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("verified"); // the flag as JSON; "" = missing
        QTest::addColumn<bool>("hasUsername");
        QTest::addColumn<int>("bioLines");
        QTest::addColumn<bool>("hasAvatar");
        QTest::addColumn<int>("playlists");
        QTest::addColumn<int>("followers");
        QTest::addColumn<int>("following");
        QTest::addColumn<int>("reels");
        QTest::newRow("demo") << "demo" << "1" << true << 1 << true << 7 << 5 << 4 << 4;
        QTest::newRow("sara: flag as true, many playlists") << "sara" << "true" << true << 1 << true << 11 << 4 << 2 << 0;
        // The escaped quotes are part of the expected JSON, so this flag is the text "1", while
        // the demo row's 1 without quotes is a number. A client has to accept both.
        QTest::newRow("neda: flag as text") << "neda" << "\"1\"" << true << 1 << true << 1 << 1 << 1 << 4;
        QTest::newRow("mina: three-line bio") << "mina" << "0" << true << 3 << false << 0 << 2 << 1 << 0;
        QTest::newRow("kaveh: no username") << "kaveh" << "0" << false << 0 << true << 0 << 0 << 1 << 0;
    }
    void profileSamples()
    {
        QFETCH(QString, user);
        QFETCH(QString, verified);
        QFETCH(bool, hasUsername);
        QFETCH(int, bioLines);
        QFETCH(bool, hasAvatar);
        QFETCH(int, playlists);
        QFETCH(int, followers);
        QFETCH(int, following);
        QFETCH(int, reels);
        DevServerFixture fx;
        Client c(fx);
        // The demo account has a password of its own and the other sample users share one, so the
        // row's name decides which is sent.
        c.token = fx.server().signIn(user, user == QLatin1String("demo") ? QStringLiteral("nivra-demo-2024")
                                                                         : QStringLiteral("nivra-sample-2024"));
        QVERIFY(!c.token.isEmpty());
        const QString id = str(fx.server().userId(user));

        const Reply profile = c.get(QStringLiteral("get_profile"), {{QStringLiteral("user_id"), id}});
        QVERIFY(profile.ok());
        const QJsonObject p = profile.data().toObject();
        // A QJsonDocument holds only an object or an array, so the flag is wrapped in a
        // one-element array to get its exact JSON form. The number 1 gives [1], true gives [true]
        // and the text gives ["1"], which toInt() or toBool() would blur.
        QCOMPARE(QString::fromUtf8(QJsonDocument(QJsonArray{p.value(QStringLiteral("is_verified"))}).toJson(QJsonDocument::Compact)),
                 QStringLiteral("[%1]").arg(verified));
        // The key itself has to be absent for the person without a username. An empty string under
        // the key would count as present and fail.
        QCOMPARE(p.contains(QStringLiteral("username")), hasUsername);
        const QString bio = p.value(QStringLiteral("bio")).toString();
        // Splitting an empty string still gives one part, so an empty bio is counted as 0
        // separately. A bio with two line breaks gives three parts, the number expected for mina.
        QCOMPARE(bio.isEmpty() ? 0 : int(bio.split(QLatin1Char('\n')).size()), bioLines);
        QCOMPARE(!p.value(QStringLiteral("avatar")).toString().isEmpty(), hasAvatar);
        QCOMPARE(p.value(QStringLiteral("playlists")).toInt(), playlists);
        QCOMPARE(p.value(QStringLiteral("followers")).toInt(), followers);
        QCOMPARE(p.value(QStringLiteral("following")).toInt(), following);
        QCOMPARE(p.value(QStringLiteral("reels_count")).toInt(), reels);

        // The lists behind the counts.
        QCOMPARE(c.get(QStringLiteral("get_followers"), {{QStringLiteral("user_id"), id}}).data().toArray().size(), followers);
        QCOMPARE(c.get(QStringLiteral("get_following"), {{QStringLiteral("user_id"), id}}).data().toArray().size(), following);
        QCOMPARE(c.get(QStringLiteral("get_user_reels"), {{QStringLiteral("user_id"), id}}).data().toArray().size(), reels);
        const QJsonArray lists = c.get(QStringLiteral("get_user_playlists"), {{QStringLiteral("user_id"), id}}).data().toArray();
        QCOMPARE(lists.size(), playlists);
        for (const QJsonValue &v : lists) {
            // Each contains() counts as 0 or 1, so a sum of 1 means exactly one of the two keys is
            // there. Both keys together would give 2 and fail just like none.
            const QJsonObject l = v.toObject();
            // One title count and one like count each, under either key, a number or its text.
            QCOMPARE(int(l.contains(QStringLiteral("count"))) + int(l.contains(QStringLiteral("movies_count"))), 1);
            QCOMPARE(int(l.contains(QStringLiteral("likes"))) + int(l.contains(QStringLiteral("likes_count"))), 1);
            const QString cover = l.value(QStringLiteral("cover")).toString();
            // Only covers given as a full address are fetched, and without a session. The picture
            // must decode, not merely arrive with status 200. The other two forms are checked by
            // their beginning, because a client has to complete them first.
            if (cover.startsWith(QLatin1String("http"))) {
                QVERIFY2(cover.startsWith(fx.server().origin() + QStringLiteral("/images/playlist/")), qPrintable(cover));
                const Reply image = c.send("GET", QUrl(cover));
                QCOMPARE(image.status, 200);
                QVERIFY(!QImage::fromData(image.body).isNull());
            } else {
                // Rooted at the origin, or relative to the API folder.
                QVERIFY2(cover.isEmpty() || cover.startsWith(QLatin1String("/images/playlist/")) || cover.startsWith(QLatin1String("images/playlist/")),
                         qPrintable(cover));
            }
        }
    }

    // Every shape of the playlists' numbers and covers occurs among the demo user's and sara's.
    void playlistShapesAllOccur()
    {
        // Gathers a label for each form met across both users' playlists, then compares the set
        // with the list of forms wanted. It guards the variety of the sample data: without it, a
        // client's handling of one form could go untested unnoticed.
        DevServerFixture fx;
        QSet<QString> shapes;
        for (const QString &user : {QStringLiteral("demo"), QStringLiteral("sara")}) {
            Client c(fx);
            c.token = fx.server().signIn(user, user == QLatin1String("demo") ? QStringLiteral("nivra-demo-2024")
                                                                             : QStringLiteral("nivra-sample-2024"));
            const QJsonArray lists = c.get(QStringLiteral("get_user_playlists"),
                                           {{QStringLiteral("user_id"), str(fx.server().userId(user))}}).data().toArray();
            for (const QJsonValue &v : lists) {
                const QJsonObject l = v.toObject();
                for (const char *key : {"count", "movies_count", "likes", "likes_count"}) {
                    // A playlist carries just one key of each pair. The absent key gives an
                    // undefined value, which is neither a number nor a string and so adds no
                    // label.
                    const QJsonValue n = l.value(QLatin1String(key));
                    if (n.isDouble())
                        shapes << QString::fromLatin1(key) + QStringLiteral(" number");
                    else if (n.isString())
                        shapes << QString::fromLatin1(key) + QStringLiteral(" text");
                }
                const QString cover = l.value(QStringLiteral("cover")).toString();
                // Sorted by the first character: a leading slash is a path from the origin.
                // Whatever else isn't empty counts as "cover address", so that label covers full
                // addresses and folder-relative paths alike.
                shapes << (cover.isEmpty() ? QStringLiteral("no cover")
                                           : cover.startsWith(QLatin1Char('/')) ? QStringLiteral("cover path")
                                                                               : QStringLiteral("cover address"));
            }
        }
        const QSet<QString> expected{"count number", "count text", "movies_count number", "movies_count text",
                                     "likes number", "likes text", "likes_count number", "likes_count text",
                                     "no cover", "cover path", "cover address"};
        // Asks for a superset, so additional labels would do no harm. On failure the message lists
        // the labels still missing, expected minus found.
        QVERIFY2(shapes.contains(expected), qPrintable(QStringList((expected - shapes).values()).join(QStringLiteral(", "))));
    }

    void strictParameterForms_data()
    {
        // The first three columns are sent as text exactly as written, since the form of the text
        // is what is tested. The value 4.0 passes and 4 doesn't, although they are the same
        // number.
        QTest::addColumn<QString>("rating");      // "-" leaves it out
        QTest::addColumn<QString>("spoiler");     // "-" leaves it out
        QTest::addColumn<QString>("movieId");
        QTest::addColumn<int>("status");

        QTest::newRow("as the client must send") << "4.5" << "0" << "1" << 200;
        QTest::newRow("whole rating with .0") << "4.0" << "1" << "1" << 200;
        QTest::newRow("no rating") << "-" << "0" << "1" << 200;
        QTest::newRow("rating without a point") << "4" << "0" << "1" << 400;
        QTest::newRow("rating with a comma") << "4,5" << "0" << "1" << 400;
        // Well formed, with a point, but above the range, so it shows the value is checked after
        // the form.
        QTest::newRow("rating out of range") << "7.0" << "0" << "1" << 400;
        QTest::newRow("flag as true") << "4.0" << "true" << "1" << 400;
        QTest::newRow("flag missing") << "4.0" << "-" << "1" << 400;
        // The leading space reaches the server because post() percent-encodes it. A number parser
        // that skips blanks would accept it, and this row demands that it be refused.
        QTest::newRow("id with spaces") << "4.0" << "0" << " 1" << 400;
        QTest::newRow("id as decimal") << "4.0" << "0" << "1.0" << 400;
        // All forms are right here, so the failure is the title that doesn't exist: 404, where the
        // malformed rows above get 400.
        QTest::newRow("unknown title") << "4.0" << "0" << "999999" << 404;
    }

    void strictParameterForms()
    {
        QFETCH(QString, rating);
        QFETCH(QString, spoiler);
        QFETCH(QString, movieId);
        QFETCH(int, status);
        DevServerFixture fx;
        Client c(fx);
        c.token = fx.demoToken();
        // The comment text doubles as a marker: the query at the end counts rows with exactly this
        // text. The sample comments mustn't contain it, or refused rows would find one.
        QList<QPair<QString, QString>> fields = {{QStringLiteral("user_id"), str(fx.demoUserId())}, {QStringLiteral("movie_id"), movieId},
                                                 {QStringLiteral("comment"), QStringLiteral("خوب")}};
        // The dash drops the field from the form. Sending it with an empty value would be another
        // case, a field that is present and malformed.
        if (spoiler != QLatin1String("-"))
            fields.append({QStringLiteral("has_spoiler"), spoiler});
        if (rating != QLatin1String("-"))
            fields.append({QStringLiteral("rating"), rating});
        const Reply r = c.post(QStringLiteral("add_comment"), fields);
        QCOMPARE(r.status, status);
        // Status and envelope have to agree in both directions, so a 200 with an error envelope
        // fails as well.
        QCOMPARE(r.ok(), status == 200);
        // A refused write leaves nothing behind.
        if (status != 200)
            QCOMPARE(fx.server().database().count(QStringLiteral("SELECT COUNT(*) FROM comments WHERE text = 'خوب'")), 0);
    }

    void multipartActions()
    {
        DevServerFixture fx;
        Client c(fx);
        c.token = fx.demoToken();
        const QString me = str(fx.demoUserId());
        // Adds a plain text part. Having no file name is what makes it a form field, and the
        // server logs it under formNames() instead of fileParts.
        auto field = [](QHttpMultiPart *m, const QString &name, const QByteArray &value) {
            QHttpPart p;
            p.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(name));
            p.setBody(value);
            m->append(p);
        };
        // The file name in the disposition header marks this as an upload. Its name shows up in
        // the log's fileParts and not among the form names.
        auto file = [](QHttpMultiPart *m, const QString &name, const QString &fileName, const QByteArray &value) {
            QHttpPart p;
            p.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(name, fileName));
            p.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
            p.setBody(value);
            m->append(p);
        };

        // create_playlist with a cover, then an item, then read back.
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        field(multi, QStringLiteral("user_id"), me.toUtf8());
        field(multi, QStringLiteral("name"), QStringLiteral("فهرست من").toUtf8());
        // An empty value is still sent as a part, and the log check below expects "bio" among the
        // names. Leaving the part out would be a different request.
        field(multi, QStringLiteral("bio"), QByteArray());
        // The length is given explicitly: one byte \x89, "PNG", a space and "fake" make 1 + 3 + 1
        // + 4 = 9. It isn't a real picture, so the read-back below compares bytes and doesn't
        // decode.
        file(multi, QStringLiteral("cover"), QStringLiteral("cover.png"), QByteArray("\x89PNG fake", 9));
        // The content type stays empty so that Qt sets the multipart one with its boundary. The
        // object is deleted after send() returns, when the upload is over.
        Reply r = c.send("POST", c.api(QStringLiteral("create_playlist")), {}, {}, c.auth(), 10000, multi);
        delete multi;
        QVERIFY2(r.ok(), r.body);
        const qint64 playlist = r.data().toObject().value(QStringLiteral("id")).toInteger();
        const QString cover = r.data().toObject().value(QStringLiteral("cover")).toString();
        // The cover comes back as a path from the root, so the test puts the origin in front of it
        // before fetching. The fetched bytes must equal the uploaded ones.
        QVERIFY(cover.startsWith(QStringLiteral("/uploads/")));
        QCOMPARE(c.send("GET", QUrl(fx.origin() + cover)).body, QByteArray("\x89PNG fake", 9));
        // Fields are logged in the order they were sent, and the uploaded file is listed
        // separately. The log check holds for multipart bodies just as requestLog() checks it for
        // forms.
        QCOMPARE(fx.server().requestsFor(QStringLiteral("create_playlist")).last().formNames(),
                 (QStringList{QStringLiteral("user_id"), QStringLiteral("name"), QStringLiteral("bio")}));
        QCOMPARE(fx.server().requestsFor(QStringLiteral("create_playlist")).last().fileParts, QStringList{QStringLiteral("cover")});
        QVERIFY(c.post(QStringLiteral("add_to_playlist"), {{QStringLiteral("playlist_id"), str(playlist)}, {QStringLiteral("movie_id"), QStringLiteral("4")}}).ok());
        r = c.get(QStringLiteral("get_playlist"), {{QStringLiteral("id"), str(playlist)}});
        QCOMPARE(r.data().toObject().value(QStringLiteral("movies")).toArray().first().toObject().value(QStringLiteral("id")).toInt(), 4);

        // create_reel carries the token in the header only.
        multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // Sent as 0 while the header holds the demo user's token, and the request is still
        // accepted. For get_favorites an id of another user is refused with 403, so the two
        // actions treat user_id differently.
        field(multi, QStringLiteral("user_id"), "0");
        field(multi, QStringLiteral("caption"), "hello");
        field(multi, QStringLiteral("duration"), "12");
        field(multi, QStringLiteral("movie_id"), "0");
        field(multi, QStringLiteral("is_published"), "1");
        file(multi, QStringLiteral("video"), QStringLiteral("video.mp4"), QByteArray(5000, 'v'));
        file(multi, QStringLiteral("thumbnail"), QStringLiteral("thumbnail.jpg"), QByteArray(300, 't'));
        // Written by hand because Client::api() would add the token to the query. The session is
        // proved by the header from auth() alone.
        QUrl reelUrl(fx.apiUrl() + QStringLiteral("?action=create_reel"));
        r = c.send("POST", reelUrl, {}, {}, c.auth(), 10000, multi);
        delete multi;
        QVERIFY2(r.ok(), r.body);
        const qint64 reel = r.data().toObject().value(QStringLiteral("id")).toInteger();
        r = c.get(QStringLiteral("get_reel_by_id"), {{QStringLiteral("id"), str(reel)}});
        QCOMPARE(r.data().toObject().value(QStringLiteral("caption")).toString(), QStringLiteral("hello"));
        // The 0 sent as movie_id means no title: it comes back as JSON null, not as the number 0.
        QVERIFY(r.data().toObject().value(QStringLiteral("movie_id")).isNull());
        // A write sent as multipart where a form is expected is refused.
        multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        // The fields are the right ones for this action. Only the encoding of the body differs
        // from what it takes, hence 415 and not 400.
        field(multi, QStringLiteral("reel_id"), str(reel).toUtf8());
        r = c.send("POST", c.api(QStringLiteral("record_view")), {}, {}, c.auth(), 10000, multi);
        delete multi;
        QCOMPARE(r.status, 415);
    }

    // The query strings are written already encoded and go out without Client::api(), so malformed
    // ones reach the server as they are. The expected codes separate a bad request (400), a title
    // that doesn't exist (404), a wrong method (405) and a body that is too long (413).
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");

        QTest::newRow("no action") << QByteArray("GET") << "" << QByteArray() << 400;
        QTest::newRow("unknown action") << QByteArray("GET") << "action=drop_tables" << QByteArray() << 400;
        QTest::newRow("missing parameter") << QByteArray("GET") << "action=get_movie_details" << QByteArray() << 400;
        QTest::newRow("non-numeric parameter") << QByteArray("GET") << "action=get_movie_details&id=12abc" << QByteArray() << 400;
        // Decodes to 1' OR 1=1. The id has to be a whole number from start to end, so the request
        // ends with 400 instead of reading the leading 1 and answering for title 1.
        QTest::newRow("quote in parameter") << QByteArray("GET") << "action=get_movie_details&id=1%27%20OR%201=1" << QByteArray() << 400;
        QTest::newRow("unknown title") << QByteArray("GET") << "action=get_movie_details&id=999999" << QByteArray() << 404;
        QTest::newRow("read as POST") << QByteArray("POST") << "action=get_movies" << QByteArray() << 405;
        // The values are all there, but in the URL. Writes are taken by POST, so the method is
        // refused before the password is judged, which would have given 401.
        QTest::newRow("write as GET") << QByteArray("GET") << "action=login&identifier=demo&password=x" << QByteArray() << 405;
        QTest::newRow("bad category") << QByteArray("GET") << "action=get_movies_paginated&page=1&limit=20&category=nope" << QByteArray() << 400;
        QTest::newRow("limit too big") << QByteArray("GET") << "action=get_movies_paginated&page=1&limit=100000&category=all" << QByteArray() << 400;
        // 70000 bytes against the limit of 65536 set in badInput(). With a higher limit the same
        // request would get a different answer, so the two numbers belong together.
        QTest::newRow("oversized body") << QByteArray("POST") << "action=login" << QByteArray(70000, 'a') << 413;
        // Decodes to a percent sign, an underscore and a backslash, which have meanings of their
        // own in an SQL LIKE pattern. The search has to answer normally, even if nothing matches.
        QTest::newRow("search with LIKE characters") << QByteArray("GET") << "action=search&q=%25_%5C" << QByteArray() << 200;
    }

    void badInput()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        devserver::DevServer::Options options;
        // 64 * 1024 = 65536 bytes, lowered for this test so that a 70000-byte body is enough to
        // exceed it.
        options.maxBodyBytes = 64 * 1024;
        DevServerFixture fx(options);
        Client c(fx);
        // The question mark is added even when the row's query is empty, so "no action" asks the
        // API address with an empty query. A content type is sent just for rows with a body.
        const Reply r = c.send(method, QUrl(fx.apiUrl() + QLatin1Char('?') + query), body,
                               body.isEmpty() ? QByteArray() : QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(r.status, status);
        if (status != 200) {
            QVERIFY2(r.isError(), r.body);
            QVERIFY(!r.message().isEmpty());
        }
        // The server is still there.
        QVERIFY(c.send("GET", QUrl(fx.origin() + QStringLiteral("/health"))).status == 200);
    }

    // These bytes go straight into a socket, because Qt's HTTP client wouldn't send such malformed
    // requests. Each row gives the beginning of the status line it expects.
    void rawRequests_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");

        QTest::newRow("garbage") << QByteArray("HELLO\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("header without colon") << QByteArray("GET /health HTTP/1.1\r\nbroken\r\n\r\n") << QByteArray("HTTP/1.1 400");
        QTest::newRow("bad length") << QByteArray("POST /nivra/api.php?action=login HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << QByteArray("HTTP/1.1 400");
        // This head never ends: there is no blank line after the long header. The server has to
        // answer once the size is exceeded instead of waiting for the rest.
        QTest::newRow("head too large") << QByteArray("GET /health HTTP/1.1\r\nX-Long: ") + QByteArray(70000, 'x') << QByteArray("HTTP/1.1 431");
        // The same oversized head, but complete. A check made only while the end is still awaited
        // would let this one through, so the limit has to hold for finished heads as well.
        QTest::newRow("whole large head in one piece") << QByteArray("GET /health HTTP/1.1\r\nX-Long: ") + QByteArray(70000, 'x') + "\r\n\r\n"
                                                      << QByteArray("HTTP/1.1 431");
        // The second chunk claims 0x7ffffffffffffffe bytes, which is 2^63 - 2. Added to the 4
        // bytes already taken this no longer fits a signed 64-bit number, so a plain sum would
        // turn negative and slip under the limit. The answer has to be 413.
        QTest::newRow("chunk size near 2^63") << QByteArray("POST /nivra/api.php?action=check_username HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                            "4\r\nabcd\r\n7ffffffffffffffe\r\nabcd\r\n")
                                              << QByteArray("HTTP/1.1 413");
        // A valid chunked body: 4 bytes, then the closing chunk of size 0. The 405 comes from the
        // action, which is a read and refuses POST, so the request was understood as far as that
        // point.
        QTest::newRow("chunked body") << QByteArray("POST /nivra/api.php?action=check_username HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
                                                    "Content-Type: application/x-www-form-urlencoded\r\n\r\n4\r\nabcd\r\n0\r\n\r\n")
                                      << QByteArray("HTTP/1.1 405");
        // Two whole requests in one write. Both need an answer on this connection, so the server
        // has to keep the bytes left over after the first one; rawRequests() counts the answers.
        QTest::newRow("pipelined") << QByteArray("GET /health HTTP/1.1\r\n\r\nGET /health HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 200");
    }

    void rawRequests()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        DevServerFixture fx;
        QTcpSocket socket;
        // waitForConnected() works without the event loop because the system completes the
        // connection for a listening port. The server takes it up later, when the loop runs.
        socket.connectToHost(QHostAddress::LocalHost, fx.server().port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write(request);
        QByteArray got;
        // Connected after the write, but before the event loop runs again, so no data is missed.
        // The pieces are collected because an answer may arrive in several.
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { got += socket.readAll(); });
        // Waits for the end of the answer's head while processing events, which lets the server in
        // this thread do its work. A blocking read on the socket would starve it.
        QTRY_VERIFY_WITH_TIMEOUT(got.contains("\r\n\r\n"), 5000);
        QVERIFY2(got.startsWith(statusLine), got.left(80));
        // The byte array on one side makes this a comparison of text, where two plain char
        // pointers would be compared by address. The second answer may come later than the first,
        // so the count is retried.
        if (QTest::currentDataTag() == QByteArrayLiteral("pipelined"))
            QTRY_COMPARE_WITH_TIMEOUT(got.count("HTTP/1.1 200"), 2, 5000);
        else
            QVERIFY(got.contains("\"status\":\"error\""));
        // A new connection, since the raw one may have been closed after the error. It shows the
        // server still serves others.
        Client c(fx);
        QCOMPARE(c.send("GET", QUrl(fx.origin() + QStringLiteral("/health"))).status, 200);
    }

    void idleConnectionsAreClosed()
    {
        devserver::DevServer::Options options;
        // Short enough to keep the test quick. The waits below allow 5000 ms, so a slow machine
        // has ample room.
        options.idleTimeoutMs = 300;
        DevServerFixture fx(options);
        // One that never sends, one that sends half a head, one kept alive after an answer.
        QTcpSocket silent, partial, keptAlive;
        for (QTcpSocket *s : {&silent, &partial, &keptAlive}) {
            s->connectToHost(QHostAddress::LocalHost, fx.server().port());
            QVERIFY(s->waitForConnected(3000));
        }
        // No blank line follows, so this head stays incomplete. Having sent something must not
        // exempt a connection from the idle limit.
        partial.write("GET /health HTTP/1.1\r\nHost: x\r\n");
        keptAlive.write("GET /health HTTP/1.1\r\n\r\n");
        QByteArray answer;
        QObject::connect(&keptAlive, &QTcpSocket::readyRead, &keptAlive, [&] { answer += keptAlive.readAll(); });
        // Waits for the full answer first, so that the third connection really is idle after a
        // served request and not simply waiting for one. The header shows the server meant to keep
        // it open.
        QTRY_VERIFY_WITH_TIMEOUT(answer.contains("Connection: keep-alive"), 5000);
        for (QTcpSocket *s : {&silent, &partial, &keptAlive})
            QTRY_COMPARE_WITH_TIMEOUT(s->state(), QAbstractSocket::UnconnectedState, 5000);
    }

    void range_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("start"); // -1: whole file
        QTest::addColumn<qint64>("length");

        QTest::newRow("none") << QByteArray() << 200 << qint64(-1) << qint64(-1);
        // Both ends of a byte range are included: 1123 - 100 + 1 = 1024 bytes.
        QTest::newRow("closed") << QByteArray("bytes=100-1123") << 206 << qint64(100) << qint64(1024);
        // With END filled in, this asks for that many bytes from the end of the file, here a third
        // of it. It is a suffix range, like the 500-byte row below with a size that depends on the
        // clip.
        QTest::newRow("open-ended") << QByteArray("bytes=-END") << 206 << qint64(-2) << qint64(-2);
        QTest::newRow("from offset to end") << QByteArray("bytes=OFF-") << 206 << qint64(-3) << qint64(-3);
        QTest::newRow("suffix") << QByteArray("bytes=-500") << 206 << qint64(-4) << qint64(500);
        // An end beyond the file is cut back to the last byte and still answered with 206. A start
        // beyond the file, as in the next row, has nothing to give and gets 416.
        QTest::newRow("end past the size") << QByteArray("bytes=0-999999999") << 206 << qint64(0) << qint64(-5);
        QTest::newRow("start past the size") << QByteArray("bytes=999999999-") << 416 << qint64(0) << qint64(0);
        // The number doesn't fit 64 bits. It has to be treated as very large, not as malformed, so
        // a start gets 416 while an end or a suffix is cut to the file's size in the rows after
        // it.
        QTest::newRow("start past 64 bits") << QByteArray("bytes=99999999999999999999-") << 416 << qint64(0) << qint64(0);
        QTest::newRow("end past 64 bits") << QByteArray("bytes=0-99999999999999999999") << 206 << qint64(0) << qint64(-5);
        QTest::newRow("suffix past 64 bits: whole file") << QByteArray("bytes=-99999999999999999999") << 206 << qint64(0) << qint64(-5);
        // Several ranges would need a multipart answer. The server ignores the header instead and
        // sends the whole file with 200, which HTTP permits.
        QTest::newRow("several ranges: whole file") << QByteArray("bytes=0-1,5-6") << 200 << qint64(-1) << qint64(-1);
    }

    void range()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        DevServerFixture fx;
        if (!fx.hasSampleMedia())
            QSKIP("sample clips missing: run scripts/make-sample-media.sh");
        QFile file(fx.server().mediaDir() + QStringLiteral("/short.mp4"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file on disk is the reference for each comparison below, so the expected bytes don't
        // depend on the server's own arithmetic.
        const QByteArray whole = file.readAll();
        const qint64 size = whole.size();
        // Fills in the offsets. For a clip of 10000 bytes OFF becomes 6000 and END becomes 3333.
        // Rows without these words are left as they are.
        range.replace("OFF", QByteArray::number(size - 4000)).replace("END", QByteArray::number(size / 3));
        // Uses the same integer division as the header above. With 10000 bytes the length is 3333
        // and the start 10000 - 3333 = 6667, so a size that doesn't divide by three still matches.
        if (start == -2) { start = size - size / 3; length = size / 3; }
        if (start == -3) { start = size - 4000; length = 4000; }
        if (start == -4) start = size - 500;
        if (length == -5) length = size;
        Client c(fx);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!range.isEmpty())
            headers.append({"Range", range});
        const Reply r = c.send("GET", QUrl(fx.mediaUrl(QStringLiteral("short.mp4"))), {}, {}, headers);
        QCOMPARE(r.status, status);
        // Expected with 200, 206 and 416 alike, so a client can learn from any of these that
        // ranges are supported.
        QCOMPARE(r.headers.value("accept-ranges"), QByteArray("bytes"));
        if (status == 416) {
            // A refused range still tells the real size, with a star in place of the range, so the
            // client can ask again with a valid one.
            QCOMPARE(r.headers.value("content-range"), "bytes */" + QByteArray::number(size));
        } else if (status == 206) {
            QCOMPARE(r.body, whole.mid(start, length));
            // The last position is included, hence the minus 1: start 100 and length 1024 give
            // "bytes 100-1123/" followed by the size.
            QCOMPARE(r.headers.value("content-range"),
                     "bytes " + QByteArray::number(start) + '-' + QByteArray::number(start + length - 1) + '/' + QByteArray::number(size));
        } else {
            QCOMPARE(r.body, whole);
        }
    }

    void headAndUnsafeMediaNames()
    {
        DevServerFixture fx;
        if (!fx.hasSampleMedia())
            QSKIP("sample clips missing: run scripts/make-sample-media.sh");
        Client c(fx);
        const Reply head = c.send("HEAD", QUrl(fx.mediaUrl(QStringLiteral("feature.mp4"))));
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        // The header has to state the file's full length though no body follows. A client uses
        // this to learn the size before it downloads.
        QCOMPARE(head.headers.value("content-length").toLongLong(), QFileInfo(fx.server().mediaDir() + QStringLiteral("/feature.mp4")).size());
        QVERIFY(!head.headers.value("etag").isEmpty());
        // Keep-alive: the next request on the same connection still works after a HEAD.
        QCOMPARE(c.send("GET", QUrl(fx.origin() + QStringLiteral("/health"))).status, 200);
        // Three names that must all look like a missing file: one whose encoded slashes decode to
        // a path above the media folder, one beginning with a dot, and one that doesn't exist.
        for (const QString &bad : {QStringLiteral("/media/..%2F..%2Fetc%2Fpasswd"), QStringLiteral("/media/.stamp"), QStringLiteral("/media/nothing.mp4")})
            QCOMPARE(c.send("GET", QUrl(fx.origin() + bad)).status, 404);
    }

    void survivesClientDisconnectMidTransfer()
    {
        DevServerFixture fx;
        if (!fx.hasSampleMedia())
            QSKIP("sample clips missing: run scripts/make-sample-media.sh");
        // Repeated so that something left behind by one broken transfer would show in the next
        // round or in the connection count at the end.
        for (int round = 0; round < 3; ++round) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, fx.server().port());
            QVERIFY(socket.waitForConnected(3000));
            socket.write("GET /media/feature.mp4 HTTP/1.1\r\nHost: x\r\n\r\n");
            // The server runs in this thread: wait with the event loop running.
            qint64 got = 0;
            QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { got += socket.readAll().size(); });
            // Waits until more than 300000 bytes have come, so the server is in the middle of
            // sending. The clip has to be larger than that for the cut to fall inside the
            // transfer.
            QTRY_VERIFY_WITH_TIMEOUT(got > 300000, 5000);
            // Closes at once without finishing the exchange, where a normal close would first let
            // pending data go out.
            socket.abort();
        }
        // Retried because the server notices the lost connections only while events are processed.
        // It has to come before the client below is made, whose own connection would count too.
        QTRY_COMPARE(fx.server().openConnections(), 0);
        Client c(fx);
        QCOMPARE(c.send("GET", QUrl(fx.origin() + QStringLiteral("/health"))).status, 200);
    }

    // The answer kind is stored as an int and turned back into the enum in faults(). An httpStatus
    // of 0 leaves the status to the kind of answer, as the pair of "empty body" rows shows: 200
    // with 0 and 502 with 502.
    void faults_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("expectStatus");
        QTest::addColumn<QByteArray>("bodyStart");   // "" = no check
        QTest::addColumn<QByteArray>("contains");

        using A = Fault::Answer;
        QTest::newRow("warning before JSON") << int(A::WarningPrefix) << 0 << 200 << QByteArray("<br />\n<b>Warning</b>") << QByteArray("{\"data\"");
        QTest::newRow("trailing text") << int(A::TrailingText) << 0 << 200 << QByteArray("{") << QByteArray("}\nDebug:");
        QTest::newRow("html error page") << int(A::HtmlError) << 0 << 500 << QByteArray("<!DOCTYPE html>") << QByteArray("Internal Server Error");
        QTest::newRow("empty body") << int(A::EmptyBody) << 0 << 200 << QByteArray() << QByteArray();
        QTest::newRow("empty body 502") << int(A::EmptyBody) << 502 << 502 << QByteArray() << QByteArray();
        QTest::newRow("success with 500") << int(A::SuccessWith500) << 0 << 500 << QByteArray("{") << QByteArray("\"status\":\"success\"");
        QTest::newRow("error with 404") << int(A::ErrorWith404) << 0 << 404 << QByteArray("{") << QByteArray("\"status\":\"error\"");
        QTest::newRow("plain text") << int(A::PlainText) << 0 << 200 << QByteArray("Service") << QByteArray();
        QTest::newRow("top-level list") << int(A::TopLevelList) << 0 << 200 << QByteArray("[") << QByteArray();
        QTest::newRow("wrong charset") << int(A::WrongCharset) << 0 << 200 << QByteArray("{") << QByteArray();
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 can't continue one, and 0xFF never occurs
        // in UTF-8. The bytes have to arrive unchanged.
        QTest::newRow("invalid utf-8") << int(A::InvalidUtf8) << 0 << 200 << QByteArray("{") << QByteArray("\xC3\x28\xFF");
        // Nothing is wrong with the body: it is the ordinary success envelope under status 503. It
        // shows that the status can be replaced independently of the kind of answer.
        QTest::newRow("status only") << int(A::Normal) << 503 << 503 << QByteArray("{") << QByteArray("\"status\":\"success\"");
    }

    void faults()
    {
        QFETCH(int, answer);
        QFETCH(int, httpStatus);
        QFETCH(int, expectStatus);
        QFETCH(QByteArray, bodyStart);
        QFETCH(QByteArray, contains);
        DevServerFixture fx;
        Client c(fx);
        Fault f;
        f.answer = Fault::Answer(answer);
        f.httpStatus = httpStatus;
        // One request uses the fault up. The second read at the end of the test needs that, as it
        // expects a normal answer without the fault being cleared.
        f.times = 1;
        fx.server().setFault(QStringLiteral("get_sliders"), f);
        const Reply r = c.get(QStringLiteral("get_sliders"));
        QCOMPARE(r.status, expectStatus);
        // An empty bodyStart has two meanings in the rows: the body must be empty for the
        // EmptyBody kind, and just unchecked in wording, but not empty, for another kind.
        if (bodyStart.isEmpty())
            QCOMPARE(r.body.isEmpty(), f.answer == Fault::Answer::EmptyBody);
        else
            QVERIFY2(r.body.startsWith(bodyStart), r.body.left(80));
        if (!contains.isEmpty())
            QVERIFY2(r.body.contains(contains), r.body.left(200));
        if (f.answer == Fault::Answer::PlainText)
            QCOMPARE(r.body.size(), 150);
        if (f.answer == Fault::Answer::WrongCharset)
            QCOMPARE(r.headers.value("content-type"), QByteArray("application/json; charset=iso-8859-1"));
        // Neither kind of opening bracket occurs in the page, so a client that skips leading text
        // in search of JSON finds no place to start.
        if (f.answer == Fault::Answer::HtmlError)
            QVERIFY(!r.body.contains('{') && !r.body.contains('['));
        // Once only: the next answer is normal, and other actions never were touched.
        QVERIFY(c.get(QStringLiteral("get_sliders")).ok());
    }

    void faultOnlyForSomeParameters()
    {
        // The notifications fault of the product's server: the plain read fails, the read with
        // an offset works.
        DevServerFixture fx;
        Client c(fx);
        c.token = fx.demoToken();
        const QString me = str(fx.demoUserId());
        Fault f;
        f.answer = Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("Warning: mb_convert_encoding(): Unable to detect character encoding");
        // The single use is spent by the plain read that follows. The next read, with an offset,
        // is therefore answered normally.
        f.times = 1;
        fx.server().setFault(QStringLiteral("get_notifications"), f);
        Reply r = c.get(QStringLiteral("get_notifications"), {{QStringLiteral("user_id"), me}});
        QVERIFY(r.isError());
        QVERIFY(r.message().contains(QStringLiteral("mb_convert_encoding")));
        QVERIFY(c.get(QStringLiteral("get_notifications"), {{QStringLiteral("user_id"), me}, {QStringLiteral("offset"), QStringLiteral("1")}}).ok());

        // Keyed on parameter values: only the matching requests fail, however many there are.
        f.times = -1;
        // Both pairs have to match. The user id is the same in each request below, so the offset
        // decides: a missing one and 1 pass, 2 fails. Setting the fault again under the same
        // action puts this one in place of the first.
        f.onlyWith = {{QStringLiteral("offset"), QStringLiteral("2")}, {QStringLiteral("user_id"), me}};
        fx.server().setFault(QStringLiteral("get_notifications"), f);
        QVERIFY(c.get(QStringLiteral("get_notifications"), {{QStringLiteral("user_id"), me}}).ok());
        QVERIFY(c.get(QStringLiteral("get_notifications"), {{QStringLiteral("user_id"), me}, {QStringLiteral("offset"), QStringLiteral("1")}}).ok());
        // Asked twice to show that a count of -1 doesn't run out, in contrast to the single use
        // above.
        for (int i = 0; i < 2; ++i)
            QVERIFY(c.get(QStringLiteral("get_notifications"), {{QStringLiteral("user_id"), me}, {QStringLiteral("offset"), QStringLiteral("2")}}).isError());
    }

    void delayStallDisconnect()
    {
        DevServerFixture fx;
        Client c(fx);
        Fault delay;
        delay.delayMs = 300;
        fx.server().setFault(QStringLiteral("get_sliders"), delay);
        Reply r = c.get(QStringLiteral("get_sliders"));
        QVERIFY(r.ok());
        // A default Qt timer may fire up to 5 percent early, which for 300 ms is 15 ms, so 285
        // could be measured. The limit of 280 lies just below that.
        QVERIFY2(r.elapsedMs >= 280, QByteArray::number(r.elapsedMs));

        Fault stall;
        stall.stall = true;
        stall.times = 1;
        fx.server().setFault(QStringLiteral("get_movies"), stall);
        // Calls send() directly to pass a limit of 400 ms. get() would use the default of 10
        // seconds, and the test would sit that long before the stalled request was given up.
        r = c.send("GET", c.api(QStringLiteral("get_movies")), {}, {}, {}, 400);
        QCOMPARE(r.error, QNetworkReply::OperationCanceledError); // the transfer timeout gave up
        // The request is logged although it never got an answer, and its logged status stays 0. A
        // log entry therefore doesn't mean that something was sent back.
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_movies")), 1);
        QCOMPARE(fx.server().requestsFor(QStringLiteral("get_movies")).first().status, 0);

        Fault drop;
        drop.answer = Fault::Answer::Disconnect; // always: the HTTP client itself retries a dropped request
        // The star stands in for any action, so the fault has to be cleared again before the rest
        // of the test can get an answer.
        fx.server().setFault(QStringLiteral("*"), drop);
        r = c.get(QStringLiteral("get_actors"));
        // No answer arrives. Qt calls the cut an error, or, when it lands while the request
        // already waits for the head, an empty reply with no status at all (the app's API client
        // treats a missing status as a failed transfer); never an HTTP answer.
        QCOMPARE(r.status, 0);
        QVERIFY(r.body.isEmpty());
        QVERIFY(r.error != QNetworkReply::NoError || r.headers.isEmpty());
        fx.server().clearFault(QStringLiteral("*"));
        QVERIFY(c.get(QStringLiteral("get_actors")).ok());

        // A download cut in the middle: the head promises more than arrives.
        if (fx.hasSampleMedia()) {
            // Media have no action, so the fault is set under a path. The beginning "/media/" is
            // enough to meet the request for short.mp4, while the later fault names one file in
            // full.
            Fault cut;
            cut.answer = Fault::Answer::Truncate;
            cut.cutAfterBytes = 10000;
            cut.times = 1;
            fx.server().setFault(QStringLiteral("/media/"), cut);
            r = c.send("GET", QUrl(fx.mediaUrl(QStringLiteral("short.mp4"))));
            // An upper bound only, since fewer bytes than were sent may have been read by the time
            // the connection closed.
            QVERIFY(r.body.size() <= 10000);
            // Qt calls the cut an error, or, when the close lands as the reply ends, a finished
            // reply shorter than its head promised (the download engine checks the length itself).
            const qint64 promised = r.headers.value("content-length").toLongLong();
            QVERIFY2(r.error != QNetworkReply::NoError || promised > r.body.size(),
                     qPrintable(QStringLiteral("promised %1, got %2").arg(promised).arg(r.body.size())));

            // Asked on a connection of its own, for another file: the cut one's client may still
            // send its request again as the server closes it, and must not take this fault.
            Fault busy;
            // With no answer kind chosen, the status alone changes. For a media address the body
            // is then an error envelope, as the isError() check below shows, and the second
            // request gets the file again.
            busy.httpStatus = 503;
            busy.times = 1;
            fx.server().setFault(QStringLiteral("/media/reel-1.mp4"), busy);
            Client fresh(fx);
            r = fresh.send("GET", QUrl(fx.mediaUrl(QStringLiteral("reel-1.mp4"))));
            QCOMPARE(r.status, 503);
            QVERIFY(r.isError());
            QCOMPARE(fresh.send("GET", QUrl(fx.mediaUrl(QStringLiteral("reel-1.mp4")))).status, 200);
        }
    }

    void requestLog()
    {
        DevServerFixture fx;
        Client c(fx);
        c.token = fx.demoToken();
        // Created before the two requests and after the token was fetched, so the count of 2
        // covers just these two.
        QSignalSpy spy(&fx.server(), &devserver::DevServer::requestLogged);
        c.post(QStringLiteral("add_comment"), {{QStringLiteral("user_id"), str(fx.demoUserId())}, {QStringLiteral("movie_id"), QStringLiteral("1")},
                                                {QStringLiteral("comment"), QStringLiteral("a b+c")}, {QStringLiteral("has_spoiler"), QStringLiteral("0")}});
        c.get(QStringLiteral("search"), {{QStringLiteral("q"), QStringLiteral("river")}, {QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QStringLiteral("5")}});
        QCOMPARE(spy.count(), 2);
        const devserver::LoggedRequest post = fx.server().requestsFor(QStringLiteral("add_comment")).first();
        QCOMPARE(post.method, QByteArray("POST"));
        // The order is that of Client::api(): action first, token last. The comment's fields
        // aren't among these names, because post() sends them in the body.
        QCOMPARE(post.queryNames(), (QStringList{QStringLiteral("action"), QStringLiteral("token")}));
        QCOMPARE(post.formNames(), (QStringList{QStringLiteral("user_id"), QStringLiteral("movie_id"), QStringLiteral("comment"), QStringLiteral("has_spoiler")}));
        // The log gives decoded values. The text went out as "a%20b%2Bc" and comes back with its
        // space and its plus in place.
        QCOMPARE(post.formValue(QStringLiteral("comment")), QStringLiteral("a b+c"));
        // One header is looked up with a capital and the next in lower case, so the look-up
        // mustn't depend on the letter case used on the wire.
        QCOMPARE(post.header("Authorization"), "Bearer " + c.token.toUtf8());
        QCOMPARE(post.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(post.status, 200);
        QVERIFY(!post.body.isEmpty());
        const devserver::LoggedRequest get = fx.server().requestsFor(QStringLiteral("search")).first();
        QCOMPARE(get.queryNames(), (QStringList{QStringLiteral("action"), QStringLiteral("q"), QStringLiteral("page"), QStringLiteral("limit"), QStringLiteral("token")}));
        QCOMPARE(get.queryValue(QStringLiteral("q")), QStringLiteral("river"));
        // The logged body is that of the request, not of the answer. A read sends none, so it is
        // empty here and filled for the POST above.
        QVERIFY(get.body.isEmpty());
        fx.server().clearRequestLog();
        QCOMPARE(fx.server().requestLog().size(), 0);
    }

    void sampleDataIsDeterministicAndSized()
    {
        // Makes a signed-out client for each call, so the compared answers can't differ through a
        // session. The limit of 60 also sets the arithmetic of the last page below.
        auto page = [](DevServerFixture &fx, const QString &category) {
            Client c(fx);
            return c.get(QStringLiteral("get_movies_paginated"), {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("limit"), QStringLiteral("60")},
                                                                   {QStringLiteral("category"), category}});
        };
        devserver::DevServer::Options o;
        o.titles = 800;
        o.seed = 7;
        // Two servers made from the same options, running side by side. Their first pages have to
        // match byte for byte, which rules out the clock or an unseeded random source shaping this
        // list.
        DevServerFixture a(o);
        DevServerFixture b(o);
        const Reply ra = page(a, QStringLiteral("all"));
        QCOMPARE(ra.data().toObject().value(QStringLiteral("total")).toInt(), 800);
        QCOMPARE(ra.data().toObject().value(QStringLiteral("has_more")).toBool(), true);
        QCOMPARE(ra.body, page(b, QStringLiteral("all")).body);
        // The fixtures above were built before this change and keep the seed 7. Just the next one
        // is made with 8, and its first page has to differ.
        o.seed = 8;
        DevServerFixture other(o);
        QVERIFY(page(other, QStringLiteral("all")).body != ra.body);
        // The last page says there is no more.
        Client c(a);
        // Thirteen full pages cover 13 * 60 = 780 of the 800 titles, so page 14 holds the
        // remaining 20 and has_more turns false. Changing the number of titles or the limit shifts
        // all three numbers.
        const Reply last = c.get(QStringLiteral("get_movies_paginated"), {{QStringLiteral("page"), QStringLiteral("14")}, {QStringLiteral("limit"), QStringLiteral("60")},
                                                                           {QStringLiteral("category"), QStringLiteral("all")}});
        QCOMPARE(last.data().toObject().value(QStringLiteral("movies")).toArray().size(), 20);
        QCOMPARE(last.data().toObject().value(QStringLiteral("has_more")).toBool(), false);
    }

    void stateSurvivesRestartWithFile()
    {
        TempDir dir;
        devserver::DevServer::Options o;
        o.databasePath = dir.path(QStringLiteral("server.db"));
        // Without this option a test couldn't tell a restart from a new start. It is set for both
        // fixtures, since they share the options.
        o.keepExistingData = true;
        QString token;
        {
            // The inner scope ends this server, and with it its hold on the file, before the next
            // one opens the same file. Only the token is carried out of it.
            DevServerFixture fx(o);
            Client c(fx);
            token = c.token = fx.demoToken();
            QVERIFY(c.post(QStringLiteral("add_favorite"), {{QStringLiteral("user_id"), str(fx.demoUserId())}, {QStringLiteral("movie_id"), QStringLiteral("30")}}).ok());
        }
        DevServerFixture again(o);
        Client c(again);
        c.token = token; // the session lives on with the file
        const Reply r = c.get(QStringLiteral("get_favorites"), {{QStringLiteral("user_id"), str(again.demoUserId())}});
        QVERIFY2(r.ok(), r.body);
        QCOMPARE(r.data().toArray().first().toObject().value(QStringLiteral("movie_id")).toInt(), 30);
        // Starting on an existing file mustn't put the sample users in again, so there is still
        // exactly one demo user.
        QCOMPARE(again.server().database().count(QStringLiteral("SELECT COUNT(*) FROM users WHERE username = 'demo'")), 1);
    }

    // A kept file whose data an older generator made is made afresh: the app expects what the
    // present generator makes (the home tab's featured people, say). One of this version is kept.
    void keptFileOfAnotherVersionIsMadeAfresh()
    {
        TempDir dir;
        devserver::DevServer::Options o;
        o.databasePath = dir.path(QStringLiteral("server.db"));
        o.keepExistingData = true;
        {
            DevServerFixture fx(o);
            QCOMPARE(devserver::SampleData::versionOf(fx.server().database()), devserver::SampleData::kVersion);
            // A mark made by hand. If the name is still there after a restart, the data was kept,
            // and if the generated name is back, the data was made anew.
            fx.server().database().exec(QStringLiteral("UPDATE actors SET name = 'old name' WHERE id = 7"));
        }
        {
            DevServerFixture same(o);
            // The version in the file matched, so the marked name survived the restart. After this
            // check the stored version is changed, which prepares the opposite case for the last
            // server.
            QCOMPARE(same.server().database().value(QStringLiteral("SELECT name FROM actors WHERE id = 7")).toString(), QStringLiteral("old name"));
            same.server().database().exec(QStringLiteral("UPDATE meta SET value = '1' WHERE key = 'sample_version'"));
        }
        DevServerFixture afresh(o);
        QCOMPARE(devserver::SampleData::versionOf(afresh.server().database()), devserver::SampleData::kVersion);
        // The generated name has replaced the mark, so the data really was rebuilt. A start that
        // merely rewrote the version number would pass the check before this one and fail here.
        QCOMPARE(afresh.server().database().value(QStringLiteral("SELECT name FROM actors WHERE id = 7")).toString(), QStringLiteral("تام هنکس"));
    }

    void sampleShapes()
    {
        DevServerFixture fx;
        Client c(fx);
        using F = devserver::SampleData::Fixed;
        // Reads a title by its fixed id, signed out. It returns an empty object when the answer
        // isn't usable, so checks for an absent value rest on neighbouring checks that need a
        // present one.
        auto details = [&](int id) { return c.get(QStringLiteral("get_movie_details"), {{QStringLiteral("id"), str(id)}}).data().toObject(); };
        QCOMPARE(details(F::PersianNoPoster).value(QStringLiteral("poster_url")).toString(), QString());
        QCOMPARE(details(F::MixedNoBackdrop).value(QStringLiteral("backdrop_url")).toString(), QString());
        // Here the key has to be missing, not empty or null, so a client must cope with a title
        // without a score.
        QVERIFY(!details(F::MixedNoBackdrop).contains(QStringLiteral("imdb_score")));
        QVERIFY(details(F::AbsolutePaths).value(QStringLiteral("poster_url")).toString().startsWith(fx.origin()));
        const QJsonObject airing = details(F::AiringSeries);
        QCOMPARE(airing.value(QStringLiteral("is_airing")).toInt(), 1);
        QVERIFY(!airing.value(QStringLiteral("airing_days")).toArray().isEmpty());
        // toString() on a JSON number gives an empty string, so this passes only if the duration
        // is sent as the text "95".
        QCOMPARE(details(F::LenientKeys).value(QStringLiteral("duration")).toString(), QStringLiteral("95"));

        const QJsonArray seasons = c.get(QStringLiteral("get_movie_episodes"), {{QStringLiteral("movie_id"), str(F::MultiSeason)}}).data().toObject()
                                       .value(QStringLiteral("seasons")).toArray();
        QCOMPARE(seasons.size(), 3);
        const QJsonArray episodes = seasons.first().toObject().value(QStringLiteral("episodes")).toArray();
        // Each episode sets one of the two flags, chosen by whether its subtitle address is empty.
        // Both have to be set at the end, so the season contains at least one episode of either
        // kind.
        bool with = false, without = false;
        for (const QJsonValue &e : episodes)
            (e.toObject().value(QStringLiteral("subtitle_url")).toString().isEmpty() ? without : with) = true;
        QVERIFY(with && without);

        // The anime series' second season comes in the older shape, its episodes unsorted.
        const QJsonArray anime = c.get(QStringLiteral("get_movie_episodes"), {{QStringLiteral("movie_id"), str(F::AnimeSeries)}}).data().toObject()
                                     .value(QStringLiteral("seasons")).toArray();
        // This season gives its number under "season" and its episodes theirs under "number".
        // Index 1 is the second season, so the seasons themselves are in order even though its
        // episodes aren't.
        QCOMPARE(anime.at(1).toObject().value(QStringLiteral("season")).toInt(), 2);
        const QJsonArray older = anime.at(1).toObject().value(QStringLiteral("episodes")).toArray();
        // The first episode has a higher number than the last, so a client that shows them as
        // received would show them in the wrong order.
        QVERIFY(older.first().toObject().value(QStringLiteral("number")).toInt() > older.last().toObject().value(QStringLiteral("number")).toInt());

        const QJsonArray links = c.get(QStringLiteral("get_movie_links"), {{QStringLiteral("movie_id"), str(F::LatinMovie)}}).data().toObject()
                                     .value(QStringLiteral("links")).toArray();
        QStringList types;
        for (const QJsonValue &l : links)
            types << l.toObject().value(QStringLiteral("type")).toString();
        // The empty entry stands for a link without a usable type, which toString() turns into an
        // empty string. The order counts as well, because lists are compared element by element.
        QCOMPARE(types, (QStringList{QString(), QStringLiteral("watch"), QStringLiteral("download")}));
        QVERIFY(c.get(QStringLiteral("get_movie_links"), {{QStringLiteral("movie_id"), str(F::NoLinks)}}).data().toObject().value(QStringLiteral("links")).toArray().isEmpty());
    }

    void picturesSubtitlesAndWiki()
    {
        DevServerFixture fx;
        Client c(fx);
        Reply r = c.send("GET", QUrl(fx.origin() + QStringLiteral("/images/poster/4.jpg")));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.headers.value("content-type"), QByteArray("image/jpeg"));
        // The decoded size is compared, so the picture has to be a valid one and not just carry
        // the right content type. An undecodable body would give an image of size 0 by 0.
        QCOMPARE(QImage::fromData(r.body).size(), QSize(300, 450));
        r = c.send("GET", QUrl(fx.server().apiFolderUrl() + QStringLiteral("/images/backdrop/8.jpg"))); // folder-relative form
        QCOMPARE(QImage::fromData(r.body).size(), QSize(960, 540));
        QCOMPARE(c.send("GET", QUrl(fx.origin() + QStringLiteral("/images/nothing/1.jpg"))).status, 404);
        // The home tab's featured actors: portraits below the uploads folder, none for actor 10.
        r = c.send("GET", QUrl(fx.origin() + QStringLiteral("/nivra/uploads/actors/3.jpg")));
        QCOMPARE(r.status, 200);
        QVERIFY(!QImage::fromData(r.body).isNull());
        // The missing portrait is deliberate sample data: a client showing the featured actors has
        // to cope with one 404 among them.
        QCOMPARE(c.send("GET", QUrl(fx.origin() + QStringLiteral("/nivra/uploads/actors/10.jpg"))).status, 404);
        QCOMPARE(c.send("GET", QUrl(fx.origin() + QStringLiteral("/nivra/uploads/actors/../3.jpg"))).status, 404);

        r = c.send("GET", QUrl(fx.origin() + QStringLiteral("/subtitles/movie-1.srt")));
        // The arrow separates start and end time in SubRip files. The next two checks look for
        // marks of the WebVTT and ASS formats in the same way.
        QVERIFY(r.body.contains(" --> "));
        r = c.send("GET", QUrl(fx.origin() + QStringLiteral("/subtitles/movie-8.vtt")));
        QVERIFY(r.body.startsWith("WEBVTT"));
        r = c.send("GET", QUrl(fx.origin() + QStringLiteral("/subtitles/movie-9.ass")));
        QVERIFY(r.body.contains("[Events]") && r.body.contains("Dialogue:"));

        // The portrait look-up: every actor id modulo 5 gives one kind of answer.
        const QJsonArray actors = c.get(QStringLiteral("get_actors"), {{QStringLiteral("limit"), QStringLiteral("100")}, {QStringLiteral("offset"), QStringLiteral("0")}}).data().toArray();
        QHash<int, QString> nameByVariant;
        for (const QJsonValue &v : actors) {
            const QJsonObject a = v.toObject();
            // U+0600 begins the Arabic block, which Persian letters use, so a first letter below
            // it means a Latin name. The English look-up needs those. Later actors overwrite
            // earlier ones of the same remainder, which leaves one name for each kind.
            if (a.value(QStringLiteral("name")).toString().at(0).unicode() < 0x0600)
                nameByVariant.insert(int(a.value(QStringLiteral("id")).toInteger() % 5), a.value(QStringLiteral("name")).toString());
        }
        // All five remainders have to be present, because the query below uses names for 0, 1 and
        // 4. A missing one would quietly put an empty title into it.
        QCOMPARE(nameByVariant.size(), 5);
        QUrl wiki(fx.server().wikiApiUrl(QStringLiteral("en")));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("action"), QStringLiteral("query"));
        q.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
        // Four titles in one request, parted by '|': the kinds 0, 1 and 4, and the first name
        // again in lower case. The last one is there to bring about the "normalized" entry checked
        // below.
        q.addQueryItem(QStringLiteral("titles"), nameByVariant.value(0) + QLatin1Char('|') + nameByVariant.value(1) + QLatin1Char('|') + nameByVariant.value(4)
                                                     + QLatin1Char('|') + nameByVariant.value(0).toLower());
        wiki.setQuery(q);
        r = c.send("GET", wiki);
        const QJsonObject query = r.json().value(QStringLiteral("query")).toObject();
        // A name of kind 1 is answered through a redirect to the same name with " (actor)" added.
        // The client has to follow that mapping to connect the page with the name it asked for.
        QCOMPARE(query.value(QStringLiteral("redirects")).toArray().first().toObject().value(QStringLiteral("to")).toString(), nameByVariant.value(1) + QStringLiteral(" (actor)"));
        QCOMPARE(query.value(QStringLiteral("normalized")).toArray().size(), 1);
        int withThumb = 0, missing = 0;
        for (const QJsonValue &p : query.value(QStringLiteral("pages")).toObject()) {
            // contains() adds 0 or 1. For a missing page the presence of the key is the sign and
            // its value doesn't matter, so the value isn't looked at.
            withThumb += p.toObject().contains(QStringLiteral("thumbnail"));
            missing += p.toObject().contains(QStringLiteral("missing"));
        }
        QCOMPARE(withThumb, 2);
        QCOMPARE(missing, 1);

        // One address for both scripts: a Persian name is answered from the Persian wiki.
        QString persian;
        for (const QJsonValue &v : actors) {
            const QJsonObject a = v.toObject();
            // Takes the first Persian name whose id leaves the remainder 1, the kind answered by a
            // redirect. That makes the expected answer predictable, as for the Latin name above.
            if (persian.isEmpty() && a.value(QStringLiteral("id")).toInteger() % 5 == 1 && a.value(QStringLiteral("name")).toString().at(0).unicode() >= 0x0600)
                persian = a.value(QStringLiteral("name")).toString();
        }
        QVERIFY(!persian.isEmpty());
        // Without a language the address serves both scripts, and the server chooses the wiki from
        // the name. The Persian suffix in the expected redirect shows which one answered.
        QUrl both(fx.server().wikiApiUrl());
        QUrlQuery bq;
        bq.addQueryItem(QStringLiteral("action"), QStringLiteral("query"));
        // The name is encoded byte by byte as UTF-8, so the query stays plain ASCII and the server
        // has to decode it back to the same letters.
        bq.addQueryItem(QStringLiteral("titles"), QString::fromUtf8(QUrl::toPercentEncoding(persian)));
        both.setQuery(bq);
        r = c.send("GET", both);
        QCOMPARE(r.json().value(QStringLiteral("query")).toObject().value(QStringLiteral("redirects")).toArray().first().toObject().value(QStringLiteral("to")).toString(),
                 persian + QStringLiteral(" (بازیگر)"));
    }
};

// Supplies main() with the Qt application object that sockets, timers and the event loops above
// need. The moc file has to be included here because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(TestDevServer)
#include "test_devserver.moc"
