// The room API client against the dev server, read back from its request log: methods, fields
// in order, the token only as a header, encoding, positions, and the failures.
#include "watch_party_rig.h"

#include <QTest>
#include <QUrl>

#include <cmath>

using namespace nivra::test;
using devserver::Fault;
using devserver::LoggedRequest;

namespace {

using Call = std::function<QCoro::Task<>(WatchPartyApi &, const QString &code)>;

// Awaits a task and discards its value, so that calls with different result types all fit the one
// Call signature. The task is taken by value and so lives in this coroutine's frame until it is
// done. An exception thrown by the call passes through to whoever awaits this one.
template<typename T>
QCoro::Task<> dropResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

} // namespace

// Each test that talks to the server builds its own DevServerFixture, and a data-driven test
// builds one per row. Rooms, faults and the request log therefore never carry over, and the tests
// can run alone or in any order.
class TestWatchPartyApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty.*.info=false"));
    }

    // The room code is known only once the test has created a room. The rows write it as "{code}"
    // in the expected fields, and the call gets the real one as its second argument.
    void sendsEachActionAsTheServerReadsIt_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QStringList>("fields"); // name=value, the query's after `action` or the form's, in order

        // The episode given is 0, yet the expected form holds only the film and the quality: zero
        // counts as no episode.
        QTest::newRow("create without episode") << Call([](WatchPartyApi &a, const QString &) { return dropResult(a.createRoom(1, QStringLiteral("720p WEB-DL"), 0)); })
                                                << "wp_create" << QByteArray("POST") << QStringList{"movie_id=1", "quality=720p WEB-DL"};
        QTest::newRow("join") << Call([](WatchPartyApi &a, const QString &c) { return dropResult(a.joinRoom(c)); })
                              << "wp_join" << QByteArray("POST") << QStringList{"room_id={code}"};
        QTest::newRow("get") << Call([](WatchPartyApi &a, const QString &c) { return dropResult(a.getRoom(c)); })
                             << "wp_get" << QByteArray("GET") << QStringList{"room_id={code}"};
        QTest::newRow("active") << Call([](WatchPartyApi &a, const QString &) { return dropResult(a.getActiveRoom()); })
                                << "wp_active" << QByteArray("GET") << QStringList{};
        QTest::newRow("token") << Call([](WatchPartyApi &a, const QString &) { return dropResult(a.getCentrifugoToken()); })
                               << "wp_get_token" << QByteArray("GET") << QStringList{};
        QTest::newRow("heartbeat, whole seconds") << Call([](WatchPartyApi &a, const QString &c) { return a.heartbeat(c, 12); })
                                                  << "wp_heartbeat" << QByteArray("POST") << QStringList{"room_id={code}", "position=12.0"};
        // The ampersand would split the form if it went out raw. The expected text is the decoded
        // value, so this row passes only when the message survives encoding and decoding whole.
        QTest::newRow("chat") << Call([](WatchPartyApi &a, const QString &c) { return a.sendChatMessage(c, QStringLiteral(u"سلام & خوش آمدید")); })
                              << "wp_chat_send" << QByteArray("POST") << QStringList{"room_id={code}", u"message=سلام & خوش آمدید"_qs};
        // The call passes no limit; the 50 is added by the client itself.
        QTest::newRow("history") << Call([](WatchPartyApi &a, const QString &c) { return dropResult(a.getChatHistory(c)); })
                                 << "wp_chat_history" << QByteArray("GET") << QStringList{"room_id={code}", "limit=50"};
        QTest::newRow("sync, a fraction") << Call([](WatchPartyApi &a, const QString &c) { return a.syncPlayback(c, QStringLiteral("seek"), 75.25); })
                                          << "wp_sync" << QByteArray("POST") << QStringList{"room_id={code}", "action_type=seek", "position=75.25"};
        QTest::newRow("status") << Call([](WatchPartyApi &a, const QString &c) { return a.updateUserStatus(c, QStringLiteral("paused")); })
                                << "wp_user_status" << QByteArray("POST") << QStringList{"room_id={code}", "status=paused"};
        QTest::newRow("search, Persian") << Call([](WatchPartyApi &a, const QString &) { return dropResult(a.searchMovies(QStringLiteral(u"سکوت"))); })
                                         << "wp_search_movies" << QByteArray("GET") << QStringList{u"q=سکوت"_qs};
        QTest::newRow("close") << Call([](WatchPartyApi &a, const QString &c) { return a.closeRoom(c); })
                               << "wp_close" << QByteArray("POST") << QStringList{"room_id={code}"};
    }
    // Runs one client call against a fresh room and compares the single request the server logged
    // for it with the row.
    void sendsEachActionAsTheServerReadsIt()
    {
        QFETCH(Call, call);
        QFETCH(QString, action);
        QFETCH(QByteArray, method);
        QFETCH(QStringList, fields);
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        // Every row gets a real room first, even those that ignore the code, so that the calls
        // that name a room find one.
        const QString code = await(host.roomApi->createRoom(1, QStringLiteral("720p WEB-DL"), std::nullopt))
                                 .value(QStringLiteral("room")).toObject().value(QStringLiteral("id")).toString();
        QVERIFY(!code.isEmpty());
        // The set-up above has itself sent a wp_create. Without clearing the log, the "create" row
        // would find two requests where exactly one is expected.
        fx.server().clearRequestLog();
        await(call(*host.roomApi, code));

        const QList<LoggedRequest> sent = fx.server().requestsFor(action);
        QCOMPARE(sent.size(), 1);
        const LoggedRequest &r = sent.first();
        QCOMPARE(r.method, method);
        QStringList seen;
        // A GET carries its parameters in the URL's query and a POST in its form body. Only
        // `action` stands in the query for both, which is why it is left out of this list and
        // compared on its own below.
        const devserver::ParamList &params = method == "GET" ? r.query : r.form;
        for (const auto &[name, value] : params) {
            if (name != QLatin1String("action"))
                seen << name + QLatin1Char('=') + value;
        }
        // The list is compared in the order sent, so swapped fields fail too. The placeholder is
        // filled in first: with the code K7Q2ZD, "room_id={code}" becomes "room_id=K7Q2ZD".
        // `fields` is this run's own copy, so changing it in place leaves the data row as it was.
        QCOMPARE(seen, fields.replaceInStrings(QStringLiteral("{code}"), code));
        QCOMPARE(r.queryValue(QStringLiteral("action")), action);
        QCOMPARE(r.header("Authorization"), "Bearer " + host.api.token()->toUtf8());
        QVERIFY(!r.queryNames().contains(QStringLiteral("token")));
        QVERIFY(!r.formNames().contains(QStringLiteral("token")));
        // This holds for the GET rows as well: the client sends the form content type with every
        // action.
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void encodesEveryQueryValue()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        // A room id that would end the parameter if it went in as it is.
        try {
            // The server may refuse such an id, which does not matter here: only the request it
            // logged is examined, so the exception is dropped.
            await(host.roomApi->getRoom(QStringLiteral("AB&q=1 #x")));
        } catch (const WatchPartyException &) {
        }
        const LoggedRequest get = fx.server().requestsFor(QStringLiteral("wp_get")).first();
        QCOMPARE(get.queryValue(QStringLiteral("room_id")), QStringLiteral("AB&q=1 #x"));
        // A raw ampersand would have added a third name, `q`, and a raw # would have cut off the
        // rest as a fragment. The check on the raw query then pins the exact form, with the space
        // as %20 and not as a plus sign.
        QCOMPARE(get.queryNames(), (QStringList{"action", "room_id"}));
        QVERIFY2(get.rawQuery.contains("room_id=AB%26q%3D1%20%23x"), get.rawQuery.constData());

        await(host.roomApi->searchMovies(QStringLiteral(u"سکوت")));
        const LoggedRequest search = fx.server().requestsFor(QStringLiteral("wp_search_movies")).first();
        // Four Persian letters of two UTF-8 bytes each give eight percent-encoded bytes.
        QVERIFY2(search.rawQuery.contains("q=%D8%B3%DA%A9%D9%88%D8%AA"), search.rawQuery.constData());
    }

    void sendsEpisodeOnlyAboveZeroAndTheTokenOnlyWhenSignedIn()
    {
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        // An absent episode and an episode of 0 must give the same form. Both requests are in the
        // log afterwards, and the loop below checks each of them.
        for (std::optional<qint64> episode : {std::optional<qint64>(), std::optional<qint64>(0)})
            await(host.roomApi->createRoom(1, QStringLiteral("720p"), episode));
        for (const LoggedRequest &r : fx.server().requestsFor(QStringLiteral("wp_create")))
            QCOMPARE(r.formNames(), (QStringList{"movie_id", "quality"}));

        // The rooms above were created signed in. From here on the client has no token, and the
        // next request must still go out, only without the Authorization header.
        host.api.clearToken();
        try {
            await(host.roomApi->getActiveRoom());
        } catch (const WatchPartyException &) {
            // the server decides what a request without a sign-in means
        }
        QVERIFY(fx.server().requestsFor(QStringLiteral("wp_active")).first().header("Authorization").isEmpty());
    }

    // Each row pairs a fault with the exact text the user gets. In the first row the server's own
    // message comes through unchanged; the others expect a sentence of the client's, because the
    // answer holds no usable message or never arrives.
    void reportsFailures_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message");
        Fault refused;
        refused.answer = Fault::Answer::ErrorEnvelope;
        refused.httpStatus = 500;
        refused.message = QStringLiteral(u"Room پر است");
        QTest::newRow("500 with an error envelope") << "wp_join" << refused << u"Room پر است"_qs;
        // The server reports success here, but a join without data has no room to enter, so the
        // client must treat it as a failure.
        QTest::newRow("data null on join") << "wp_join" << [] { Fault f; f.answer = Fault::Answer::DataNull; return f; }()
                                           << u"خطا در پیوستن به Room"_qs;
        QTest::newRow("not JSON") << "wp_join" << [] { Fault f; f.answer = Fault::Answer::HtmlError; return f; }()
                                  << u"خطای شبکه: پاسخ سرور خوانا نبود."_qs;
        QTest::newRow("time-out") << "wp_join" << [] { Fault f; f.stall = true; return f; }()
                                  << u"سرور پاسخ نداد. اینترنت شما ضعیف است یا سرور مشغول است."_qs;
    }
    void reportsFailures()
    {
        QFETCH(QString, action);
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        DevServerFixture fx;
        PartyMember host = PartyMember::demo(fx, {.realtime = false});
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.realtime = false});
        // The host creates the room before the fault is set, so that only the guest's join meets
        // it.
        const QString code = await(host.roomApi->createRoom(1, QStringLiteral("720p WEB-DL"), std::nullopt))
                                 .value(QStringLiteral("room")).toObject().value(QStringLiteral("id")).toString();
        guest.roomApi->setTimeoutMs(300); // stands in for the 15 s
        fx.server().setFault(action, fault);
        try {
            await(guest.roomApi->joinRoom(code));
            QFAIL("the call succeeded");
        } catch (const WatchPartyException &e) {
            QCOMPARE(e.message(), message);
            // `message()` is the bare sentence, while `toString()` puts "Exception: " in front of
            // it.
            QCOMPARE(e.toString(), QStringLiteral("Exception: ") + message);
        }
    }

    // The same null data has two meanings. For the active room it is a normal answer, "none", and
    // gives an empty optional; for creating a room it is a failure and throws.
    void emptyDataMeansNoActiveRoom()
    {
        DevServerFixture fx;
        PartyMember guest(fx, QStringLiteral("sara"), kSamplePassword, {.realtime = false});
        QCOMPARE(await(guest.roomApi->getActiveRoom()), std::nullopt); // the server's own null
        Fault nullData;
        nullData.answer = Fault::Answer::DataNull;
        fx.server().setFault(QStringLiteral("wp_create"), nullData);
        QVERIFY_THROWS_EXCEPTION(WatchPartyException, await(guest.roomApi->createRoom(1, QStringLiteral("720p"), std::nullopt)));
    }

    void aTransferFailureSaysWhatKindItIs()
    {
        // Nothing listens there: the connection is refused. The text is the class's sentence,
        // never the network layer's own wording with the address in it.
        ApiService api(ApiService::Options{ServerConfig(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("nivra")), nullptr, {}});
        api.setToken(QStringLiteral("secret-token"));
        WatchPartyApi roomApi(&api, nullptr);
        try {
            await(roomApi.leaveRoom(QStringLiteral("K7Q2ZD")));
            QFAIL("the call succeeded");
        } catch (const WatchPartyException &e) {
            // The kind is checked apart from the text, so a connection that failed can be told
            // from a refusal by the server without comparing sentences.
            QCOMPARE(e.kind(), WatchPartyException::Kind::Transport);
            QCOMPARE(e.message(), u"اتصال به سرور برقرار نشد. اینترنت خود را بررسی کنید."_qs);
        }
    }

    // The expected text is the shortest one that reads back as the same double, and it always has
    // a fraction. 12.0 would shorten to "12" and so gets ".0" added, 0.1 stays "0.1" without the
    // digits of its binary form, and a third needs sixteen digits.
    void positionsAreShortestTextsWithAFraction_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("quarter") << 75.25 << "75.25";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("long fraction") << 1.0 / 3.0 << "0.3333333333333333";
    }
    void positionsAreShortestTextsWithAFraction()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(WatchPartyApi::positionText(seconds), text);
    }
};

QTEST_GUILESS_MAIN(TestWatchPartyApi)
#include "test_watch_party_api.moc"
