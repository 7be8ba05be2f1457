// The dev server's room actions over HTTP with two real-time connections of our own client:
// each publication on its channel with its payload, the host-only rule and its switch, the host
// moving on, the position advancing while playing, and the wrong-type fault switches.
#include "dev_server.h"
#include "features/watch_party/data/centrifugo_service.h"
#include "foundation/clock.h"
#include "realtime.h"
#include "test_support.h"
#include "watch_party.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using namespace nivra::test;
using devserver::Fault;
using devserver::WatchParty;

namespace {

// A decoded HTTP answer. The accessors go through Qt's JSON defaults: a missing key or a value of
// another type gives an empty object or string, so a malformed answer fails a comparison in the
// test and does not crash it.
struct Answer
{
    // Stays 0 when no HTTP answer came at all, since the reply then has no status attribute.
    int status = 0;
    QJsonObject envelope;
    // Reads the envelope and not the HTTP status, so the two can be checked separately.
    [[nodiscard]] bool ok() const { return envelope.value(QStringLiteral("status")).toString() == QLatin1String("success"); }
    [[nodiscard]] QJsonValue data() const { return envelope.value(QStringLiteral("data")); }
    [[nodiscard]] QJsonObject room() const { return data().toObject().value(QStringLiteral("room")).toObject(); }
};

// One signed-in user: room actions over HTTP and one real-time connection.
struct User
{
    // Signs in at once, but opens no real-time connection; that is left to `enter`. Users who only
    // need HTTP actions, such as those who fill up a room, can therefore be temporaries.
    User(DevServerFixture &fixture, const QString &name, const QString &password)
        : fx(fixture)
        , token(fixture.server().signIn(name, password))
        , id(fixture.server().userId(name))
        , realtime(fixture.server().realtimeUrl(), Clock::system())
    {
        // Connected before anything is subscribed, so no event is missed. Events of all channels
        // go into one list in the order they arrive, and `take` picks them out by type.
        QObject::connect(&realtime, &CentrifugoService::eventReceived, &realtime, [this](const CentrifugoEvent &e) { events.append(e); });
    }

    // Sends one request and blocks until it is answered. `action` always goes into the URL; the
    // other parameters go into the form body for a POST and into the query for a GET.
    Answer call(const QString &action, const QList<QPair<QString, QString>> &params, bool post)
    {
        QUrl url(fx.apiUrl());
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("action"), action);
        QUrlQuery form;
        // QUrlQuery expects values that are already percent-encoded. "720p WEB-DL" goes in as
        // "720p%20WEB-DL"; a plus sign left as it is could be read as a space on the other side.
        for (const auto &p : params)
            (post ? form : query).addQueryItem(p.first, QString::fromUtf8(QUrl::toPercentEncoding(p.second)));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = post ? nam.post(request, form.toString(QUrl::FullyEncoded).toUtf8()) : nam.get(request);
        // The nested loop turns the asynchronous reply into a plain return value. It keeps
        // handling other events of this thread, so real-time events may be added to `events` while
        // a request is under way.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // The body is read before the reply is handed over for deletion. A body that is not a JSON
        // object gives an empty envelope, for which `ok()` is false.
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
        reply->deleteLater();
        return a;
    }
    Answer post(const QString &action, const QList<QPair<QString, QString>> &params) { return call(action, params, true); }
    Answer get(const QString &action, const QList<QPair<QString, QString>> &params = {}) { return call(action, params, false); }

    // Connects with a token from wp_get_token and subscribes to the room's channels and its own.
    bool enter(const QString &code)
    {
        // The real-time connection has a token of its own, fetched over HTTP with the sign-in
        // token; the two are not interchangeable here.
        const Answer t = get(QStringLiteral("wp_get_token"));
        await(realtime.connect(t.data().toObject().value(QStringLiteral("token")).toString(), QString::number(id)));
        bool ok = realtime.isConnected();
        // The await stands before `&& ok`, so every channel is tried even after one was refused. A
        // user who is not a member thus still ends up subscribed to the personal channel, although
        // the result is false.
        for (const QString &channel : {QStringLiteral("watch_party_room:") + code, QStringLiteral("watch_party_chat:") + code,
                                       QStringLiteral("watch_party_personal:%1").arg(id)})
            ok = await(realtime.subscribe(channel)) && ok;
        return ok;
    }
    // The next event of a type; fails the test when none comes.
    CentrifugoEvent take(const QString &type)
    {
        // Events that are already in the list count at once; otherwise this runs the event loop
        // for up to five seconds until one comes.
        const bool arrived = QTest::qWaitFor([&] {
            for (const auto &e : std::as_const(events)) {
                if (e.type == type)
                    return true;
            }
            return false;
        }, 5000);
        // The default event has no channel and no data, so the caller's comparison with a real
        // channel or id fails.
        if (!arrived)
            return {};
        // Removes the oldest event of the type and leaves the others where they are. Two chat
        // messages therefore come out in the order they arrived, whatever other events lie between
        // them.
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (events.at(i).type == type)
                return events.takeAt(i);
        }
        return {};
    }

    // Held by reference, so the fixture must be declared before its users and outlive them.
    DevServerFixture &fx;
    QString token;
    qint64 id = 0;
    QNetworkAccessManager nam;
    CentrifugoService realtime;
    QList<CentrifugoEvent> events;
};

// Shared by the sample accounts the tests sign in besides the demo user, which has its own
// password.
const QString kSamplePassword = QStringLiteral("nivra-sample-2024");

} // namespace

class TestWatchPartyBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty.realtime.info=false"));
    }

    // Checks JSON types as well as values, since a client may read a number, a string and a
    // boolean differently.
    void roomJsonTypes()
    {
        DevServerFixture fx;
        User host(fx, devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword());
        const Answer created = host.post(QStringLiteral("wp_create"), {{QStringLiteral("movie_id"), QStringLiteral("1")},
                                                                       {QStringLiteral("quality"), QStringLiteral("1080p BluRay")}});
        QVERIFY2(created.ok(), qPrintable(created.envelope.value(QStringLiteral("message")).toString()));
        const QJsonObject room = created.room();
        const QString code = room.value(QStringLiteral("id")).toString();
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z0-9]{6}$")).match(code).hasMatch());
        QVERIFY(room.value(QStringLiteral("movie_id")).isDouble());
        // Comparing with a QJsonValue also compares the type: a 0 or the text "false" would not
        // pass.
        QCOMPARE(room.value(QStringLiteral("is_playing")), QJsonValue(false));
        QCOMPARE(room.value(QStringLiteral("creator_id")).toInteger(), host.id);
        QCOMPARE(room.value(QStringLiteral("max_members")).toInt(), 6);
        QCOMPARE(room.value(QStringLiteral("deep_link")).toString(), QStringLiteral("https://nivra.app/watch/") + code);
        QCOMPARE(room.value(QStringLiteral("app_link")).toString(), QStringLiteral("nivra://watch/") + code);
        // A date and time with a space between them and no time zone, such as "2024-01-31
        // 18:05:09".
        static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY(dateTime.match(room.value(QStringLiteral("created_at")).toString()).hasMatch());
        // The link depends on the quality the room was created with: "1080p BluRay" has to give
        // the 1080 one.
        QVERIFY(room.value(QStringLiteral("video_url")).toString().contains(QLatin1String("q=1080")));
        const QJsonObject member = created.data().toObject().value(QStringLiteral("members")).toArray().first().toObject();
        QCOMPARE(member.value(QStringLiteral("is_creator")), QJsonValue(true));
        QVERIFY(dateTime.match(member.value(QStringLiteral("joined_at")).toString()).hasMatch());

        // At most six members.
        for (const char *name : {"sara", "ali", "neda", "mina", "john"})
            QVERIFY(User(fx, QString::fromLatin1(name), kSamplePassword).post(QStringLiteral("wp_join"), {{QStringLiteral("room_id"), code}}).ok());
        // The host and the five users above make six. Their User objects are gone by now, but
        // membership is kept by the server, so the room is still full.
        const Answer seventh = User(fx, QStringLiteral("kaveh"), kSamplePassword).post(QStringLiteral("wp_join"), {{QStringLiteral("room_id"), code}});
        QVERIFY(!seventh.ok());
        QCOMPARE(seventh.status, 400);

        // The search answers each title with its qualities.
        const Answer search = host.get(QStringLiteral("wp_search_movies"), {{QStringLiteral("q"), QStringLiteral("Silent")}});
        // The film is looked up by its id, because the search may return others and in another
        // order. If it is absent, `first` stays empty and the comparisons below fail.
        QJsonObject first;
        for (const QJsonValue &m : search.data().toObject().value(QStringLiteral("movies")).toArray()) {
            if (m.toObject().value(QStringLiteral("id")).toInt() == 1)
                first = m.toObject();
        }
        QCOMPARE(first.value(QStringLiteral("is_series")), QJsonValue(false));
        QCOMPARE(first.value(QStringLiteral("qualities")).toArray(),
                 (QJsonArray{QStringLiteral("1080p BluRay"), QStringLiteral("720p WEB-DL"), QStringLiteral("480p SoftSub")}));
    }

    // One room's life from start to end. Each step builds on the members, subscriptions and queued
    // events the earlier ones left behind, so steps cannot be moved or removed on their own.
    void scriptedRoom()
    {
        DevServerFixture fx;
        WatchParty &wp = fx.server().watchParty();
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The room logic takes its time from `now`, which moves only when the test adds to it.
        // Join order and playback position are therefore exact and do not depend on how fast the
        // test runs.
        wp.setClock([&now] { return now; });
        User host(fx, devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword());
        User guest(fx, QStringLiteral("sara"), kSamplePassword);
        const QString code = host.post(QStringLiteral("wp_create"), {{QStringLiteral("movie_id"), QStringLiteral("1")},
                                                                     {QStringLiteral("quality"), QStringLiteral("720p WEB-DL")}})
                                 .room().value(QStringLiteral("id")).toString();
        const QString roomChannel = QStringLiteral("watch_party_room:") + code;
        const QString chatChannel = QStringLiteral("watch_party_chat:") + code;
        // The host has to be subscribed before the guest joins, or the `member_joined` event would
        // pass unheard.
        QVERIFY(host.enter(code));
        // Not a member yet: the room's channels are refused (103), the own channel is not.
        QVERIFY(!guest.enter(code));
        // The service lists all three channels that were asked for, the two refused ones included.
        QCOMPARE(guest.realtime.subscriptions().size(), 3);
        // Ends this connection so that `enter` can start over with a new token once the guest is a
        // member.
        guest.realtime.disconnect();

        now += 1000; // a later join time than the host's
        QVERIFY(guest.post(QStringLiteral("wp_join"), {{QStringLiteral("room_id"), code}}).ok());
        const CentrifugoEvent joined = host.take(QStringLiteral("member_joined"));
        QCOMPARE(joined.channel, roomChannel);
        QCOMPARE(joined.data.value(QStringLiteral("user_id")).toInteger(), guest.id);
        QCOMPARE(joined.data.value(QStringLiteral("is_creator")), QJsonValue(false));
        QVERIFY(guest.enter(code));

        // Sync: published to every member with the sender; the position then runs on.
        QVERIFY(host.post(QStringLiteral("wp_sync"), {{QStringLiteral("room_id"), code}, {QStringLiteral("action_type"), QStringLiteral("play")},
                                                      {QStringLiteral("position"), QStringLiteral("10.0")}})
                    .ok());
        // The sender gets its own action back too, and both copies name the host as the one who
        // acted.
        for (User *u : {&host, &guest}) {
            const CentrifugoEvent e = u->take(QStringLiteral("sync_play"));
            QCOMPARE(e.channel, roomChannel);
            QCOMPARE(e.data.value(QStringLiteral("position")).toDouble(), 10.0);
            QCOMPARE(e.data.value(QStringLiteral("user_id")).toInteger(), host.id);
        }
        now += 5000;
        const QJsonObject playing = guest.get(QStringLiteral("wp_get"), {{QStringLiteral("room_id"), code}}).room();
        // Playback began at 10.0 and the clock has moved on by 5000 ms, so the server must answer
        // 15.0 without another sync.
        QCOMPARE(playing.value(QStringLiteral("current_position")).toDouble(), 15.0);
        QCOMPARE(playing.value(QStringLiteral("is_playing")), QJsonValue(true));

        // Only the host controls; the switch lifts the rule.
        const QList<QPair<QString, QString>> pause{{QStringLiteral("room_id"), code}, {QStringLiteral("action_type"), QStringLiteral("pause")},
                                                   {QStringLiteral("position"), QStringLiteral("20.5")}};
        // The very same request is sent twice. It is refused with 403 while the rule holds and
        // accepted once the switch is off, so nothing but the rule can make the difference.
        const Answer forged = guest.post(QStringLiteral("wp_sync"), pause);
        QCOMPARE(forged.status, 403);
        wp.setHostOnly(false);
        QVERIFY(guest.post(QStringLiteral("wp_sync"), pause).ok());
        QCOMPARE(host.take(QStringLiteral("sync_pause")).data.value(QStringLiteral("user_id")).toInteger(), guest.id);
        // Turned on again because the seek near the end has to show that the guest has become the
        // host; without the rule any member could send it.
        wp.setHostOnly(true);

        // Chat, control messages included, on the chat channel with the server's id and time.
        QVERIFY(guest.post(QStringLiteral("wp_chat_send"), {{QStringLiteral("room_id"), code}, {QStringLiteral("message"), QStringLiteral(u"سلام")}}).ok());
        QVERIFY(host.post(QStringLiteral("wp_chat_send"), {{QStringLiteral("room_id"), code}, {QStringLiteral("message"), QStringLiteral("__WP_HOST__{\"host_user_id\":1}")}}).ok());
        // Each user takes two chat events, and they must come in the order sent: the greeting
        // first, then the control message, with its text unchanged.
        for (User *u : {&host, &guest}) {
            const CentrifugoEvent chat = u->take(QStringLiteral("chat_message"));
            QCOMPARE(chat.channel, chatChannel);
            QCOMPARE(chat.data.value(QStringLiteral("message")).toString(), QStringLiteral(u"سلام"));
            // A missing id or one that is not a number reads as 0 and fails here.
            QVERIFY(chat.data.value(QStringLiteral("id")).toInteger() >= 1);
            QCOMPARE(u->take(QStringLiteral("chat_message")).data.value(QStringLiteral("message")).toString(), QStringLiteral("__WP_HOST__{\"host_user_id\":1}"));
        }
        const QJsonArray history = host.get(QStringLiteral("wp_chat_history"), {{QStringLiteral("room_id"), code}, {QStringLiteral("limit"), QStringLiteral("50")}})
                                       .data().toObject().value(QStringLiteral("messages")).toArray();
        // Both messages are kept, the control message included, with the oldest first.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.last().toObject().value(QStringLiteral("message")).toString(), QStringLiteral("__WP_HOST__{\"host_user_id\":1}"));

        // Status.
        QVERIFY(guest.post(QStringLiteral("wp_user_status"), {{QStringLiteral("room_id"), code}, {QStringLiteral("status"), QStringLiteral("watching")}}).ok());
        const CentrifugoEvent status = host.take(QStringLiteral("member_status"));
        QCOMPARE(status.data.value(QStringLiteral("status")).toString(), QStringLiteral("watching"));
        QCOMPARE(status.data.value(QStringLiteral("user_id")).toInteger(), guest.id);

        // Kick: "kicked" on the target's own channel, "member_left" on the room's.
        QVERIFY(host.post(QStringLiteral("wp_kick"), {{QStringLiteral("room_id"), code}, {QStringLiteral("user_id"), QString::number(guest.id)}}).ok());
        QCOMPARE(guest.take(QStringLiteral("kicked")).channel, QStringLiteral("watch_party_personal:%1").arg(guest.id));
        QCOMPARE(host.take(QStringLiteral("member_left")).data.value(QStringLiteral("user_id")).toInteger(), guest.id);
        // A removed member no longer hears the room: the server ends its subscriptions.
        QTRY_VERIFY(!guest.realtime.isSubscribed(roomChannel) && !guest.realtime.isSubscribed(chatChannel));
        // Only the personal channel is left. The connection itself stays open, and the guest uses
        // it again below.
        QCOMPARE(guest.realtime.subscriptions().size(), 1);
        // Drops what the guest has not taken so far. A `member_left` about its own removal could
        // be among it and would be mistaken for the host's further down.
        guest.events.clear();

        // The host leaves: the remaining member with the earliest join time becomes the host.
        now += 1000;
        // Being removed is no ban: the guest may join again. Its room subscription was ended by
        // the server, though, and has to be made anew.
        QVERIFY(guest.post(QStringLiteral("wp_join"), {{QStringLiteral("room_id"), code}}).ok());
        QVERIFY(await(guest.realtime.subscribe(roomChannel)));
        QVERIFY(host.post(QStringLiteral("wp_leave"), {{QStringLiteral("room_id"), code}}).ok());
        QCOMPARE(guest.take(QStringLiteral("member_left")).data.value(QStringLiteral("user_id")).toInteger(), host.id);
        // The guest is the only member left, so the role can go to nobody else.
        QCOMPARE(guest.get(QStringLiteral("wp_get"), {{QStringLiteral("room_id"), code}}).room().value(QStringLiteral("creator_id")).toInteger(), guest.id);
        QVERIFY(guest.post(QStringLiteral("wp_sync"), {{QStringLiteral("room_id"), code}, {QStringLiteral("action_type"), QStringLiteral("seek")},
                                                       {QStringLiteral("position"), QStringLiteral("30.0")}})
                    .ok());
        // Closing is left to the guest, now the host. The room can still be fetched afterwards and
        // then reports its status as "closed".
        QVERIFY(guest.post(QStringLiteral("wp_close"), {{QStringLiteral("room_id"), code}}).ok());
        QCOMPARE(guest.take(QStringLiteral("room_closed")).channel, roomChannel);
        QCOMPARE(guest.get(QStringLiteral("wp_get"), {{QStringLiteral("room_id"), code}}).room().value(QStringLiteral("status")).toString(), QStringLiteral("closed"));
        // The four are the play, the refused pause, the accepted pause and the seek; a refused
        // request counts as well.
        QVERIFY(fx.server().requestCount(QStringLiteral("wp_sync")) >= 4); // every request is in the log
    }

    // Each row names a fault and an action whose answer contains the part it changes. The enum
    // travels as an int and is cast back in the test.
    void faultSwitches_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("action");
        QTest::newRow("id as number") << int(Fault::Answer::RoomIdAsNumber) << "wp_get";
        QTest::newRow("is_playing as 1") << int(Fault::Answer::PlayingAsNumber) << "wp_join";
        QTest::newRow("data null") << int(Fault::Answer::DataNull) << "wp_get";
        QTest::newRow("members missing") << int(Fault::Answer::MembersMissing) << "wp_active";
        QTest::newRow("500 with an error envelope") << int(Fault::Answer::ErrorEnvelope) << "wp_get";
        QTest::newRow("history with control messages") << int(Fault::Answer::ControlMessagesInHistory) << "wp_chat_history";
    }
    void faultSwitches()
    {
        QFETCH(int, answer);
        QFETCH(QString, action);
        DevServerFixture fx;
        User host(fx, devserver::DevServer::demoUsername(), devserver::DevServer::demoPassword());
        // The room is created while the server still answers normally; the fault is set
        // afterwards.
        const QString code = host.post(QStringLiteral("wp_create"), {{QStringLiteral("movie_id"), QStringLiteral("1")},
                                                                     {QStringLiteral("quality"), QStringLiteral("1080p BluRay")}})
                                 .room().value(QStringLiteral("id")).toString();
        Fault fault;
        fault.answer = Fault::Answer(answer);
        // The other faults keep the default HTTP status, so it is the body alone that is wrong.
        if (fault.answer == Fault::Answer::ErrorEnvelope)
            fault.httpStatus = 500;
        fx.server().setFault(action, fault);
        const QList<QPair<QString, QString>> params{{QStringLiteral("room_id"), code}};
        const bool post = action == QLatin1String("wp_join");
        // `wp_active` takes no room id, since the server knows the room from the signed-in user.
        // Of the actions in the rows, only `wp_join` is a POST.
        const Answer a = host.call(action, action == QLatin1String("wp_active") ? QList<QPair<QString, QString>>{} : params, post);
        switch (fault.answer) {
        case Fault::Answer::RoomIdAsNumber:
            QVERIFY(a.room().value(QStringLiteral("id")).isDouble());
            break;
        case Fault::Answer::PlayingAsNumber:
            // A new room is not playing, so the number is 0 here. It still differs from a JSON
            // false, which is what this fault is about.
            QCOMPARE(a.room().value(QStringLiteral("is_playing")), QJsonValue(0));
            break;
        case Fault::Answer::DataNull:
            QVERIFY(a.ok());
            // True only for an explicit null; a missing `data` key would be undefined and fail.
            QVERIFY(a.data().isNull());
            break;
        case Fault::Answer::MembersMissing:
            QVERIFY(a.ok());
            QVERIFY(!a.room().isEmpty());
            // Looks for the key itself, because an empty list of members would be a different
            // answer.
            QVERIFY(!a.data().toObject().contains(QStringLiteral("members")));
            break;
        case Fault::Answer::ErrorEnvelope:
            QCOMPARE(a.status, 500);
            QCOMPARE(a.envelope.value(QStringLiteral("status")).toString(), QStringLiteral("error"));
            QVERIFY(!a.envelope.value(QStringLiteral("message")).toString().isEmpty());
            break;
        case Fault::Answer::ControlMessagesInHistory: {
            const QJsonArray messages = a.data().toObject().value(QStringLiteral("messages")).toArray();
            // Nobody has written in this room, so both messages come from the fault: one about the
            // host, then one about the episode.
            QCOMPARE(messages.size(), 2);
            QVERIFY(messages.at(0).toObject().value(QStringLiteral("message")).toString().startsWith(QLatin1String("__WP_HOST__")));
            QVERIFY(messages.at(1).toObject().value(QStringLiteral("message")).toString().startsWith(QLatin1String("__WP_EPISODE__")));
            break;
        }
        // Catches a row added to the data without a check of its own, which would otherwise pass
        // without testing anything.
        default:
            QFAIL("unexpected fault");
        }
    }
};

QTEST_GUILESS_MAIN(TestWatchPartyBackend)
#include "test_watch_party_backend.moc"
