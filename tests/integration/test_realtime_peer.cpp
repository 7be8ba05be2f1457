// Peer check: the protocol's own JavaScript client (npm "centrifuge", run by Node) and our client
// on the dev server's endpoint, side by side. Both must receive the same events in the same
// order, so a mistake shared by our server and our client cannot hide.
#include "dev_server.h"
#include "features/watch_party/data/centrifugo_service.h"
#include "foundation/clock.h"
#include "realtime.h"
#include "test_support.h"
#include "watch_party.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

using namespace nivra::test;
using devserver::WatchParty;

// Four events go out on two channels: two come from form posts to the API, two from one raw frame.
// What each client received is reduced to lines of channel and compact JSON, and the two lists
// must match.
class TestRealtimePeer : public QObject
{
    Q_OBJECT

private:
    QNetworkAccessManager m_nam;

    // Posts one API action as a form and tells whether the answer's `status` is "success". The
    // wait runs a nested event loop, because the server answering it lives in this process and a
    // blocking wait would stall it.
    bool post(DevServerFixture &fx, const QString &token, const QString &action, const QList<QPair<QString, QString>> &fields)
    {
        QUrl url(fx.apiUrl());
        url.setQuery(QStringLiteral("action=") + action);
        QUrlQuery form;
        // Values are encoded before QUrlQuery sees them, since it leaves a plus sign as it is and
        // a form reader takes that for a space: "a+b" goes out as "a%2Bb".
        for (const auto &f : fields)
            form.addQueryItem(f.first, QString::fromUtf8(QUrl::toPercentEncoding(f.second)));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = m_nam.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A body that is not JSON parses to an empty object, whose missing status reads as an
        // empty string, so the result is false.
        const bool ok = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("status")).toString() == QLatin1String("success");
        reply->deleteLater();
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty.realtime.info=false"));
    }

    void sameEventsInSameOrder()
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        const QString tools = QStringLiteral(NIVRA_TOOLS_DIR);
        if (node.isEmpty())
            QSKIP("Node.js is not installed (scripts/setup-deps.sh installs it): the peer check with the npm client is skipped");
        if (!QFileInfo::exists(tools + QStringLiteral("/node_modules/centrifuge/package.json")) || !QFileInfo::exists(tools + QStringLiteral("/node_modules/ws/package.json")))
            QSKIP("The npm packages of tools/ are missing (scripts/setup-deps.sh runs npm ci there; the npm registry may be out of reach): the peer check is skipped");

        DevServerFixture fx;
        // Has to be set before the peer connects: frames are kept only once a limit is set, and
        // the subscriptions are among the first the peer sends.
        fx.server().realtime().setFrameLogLimit(256); // the batched frame is read back below
        WatchParty &wp = fx.server().watchParty();
        const QString demoToken = fx.demoToken();
        const qint64 demo = fx.demoUserId();
        const qint64 sara = fx.server().userId(QStringLiteral("sara"));
        WatchParty::Room room;
        room.code = QStringLiteral("PEER42");
        room.movieId = 1;
        room.creatorId = demo;
        // The room is put straight into the server, not created over the API. The host's token
        // posts the actions below; the peer connects with the token of the second member.
        room.members.append(WatchParty::Member{demo, wp.nowMs(), QStringLiteral("watching"), 0, 0});
        room.members.append(WatchParty::Member{sara, wp.nowMs(), QStringLiteral("watching"), 0, 0});
        wp.addRoom(room);
        const QString roomChannel = QStringLiteral("watch_party_room:PEER42");
        const QString chatChannel = QStringLiteral("watch_party_chat:PEER42");

        // Our client, as the host.
        CentrifugoService ours(fx.server().realtimeUrl(), Clock::system());
        QList<CentrifugoEvent> ourEvents;
        // Connected before the first subscription, so no event can slip by uncounted.
        connect(&ours, &CentrifugoService::eventReceived, this, [&](const CentrifugoEvent &e) { ourEvents.append(e); });
        await(ours.connect(wp.issueToken(demo), QString::number(demo)));
        QVERIFY(await(ours.subscribe(roomChannel)));
        QVERIFY(await(ours.subscribe(chatChannel)));

        // The JavaScript client, as a guest.
        QProcess peer;
        peer.setWorkingDirectory(tools + QStringLiteral("/realtime-peer"));
        // Error output lands in `lines` too, so the failure messages below show what the peer
        // complained about.
        peer.setProcessChannelMode(QProcess::MergedChannels);
        QStringList lines;
        QByteArray pending;
        // A read may end in the middle of a line, so the tail waits in `pending` for its newline:
        // "REA" then "DY\nPUB" gives the line "READY" and keeps "PUB". Decoding whole lines also
        // keeps a multi-byte character from being cut in two.
        connect(&peer, &QProcess::readyRead, this, [&] {
            pending += peer.readAll();
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                lines.append(QString::fromUtf8(pending.left(nl)));
                pending.remove(0, nl + 1);
            }
        });
        const int expected = 4; // sync, chat, and the two pushes of the batched frame
        // The channels go as one comma-separated argument and the event count comes last. The test
        // later waits for the peer to exit by itself.
        peer.start(node, {QStringLiteral("peer.js"), fx.server().realtimeUrl(), wp.issueToken(sara),
                          roomChannel + QLatin1Char(',') + chatChannel, QString::number(expected)});
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::Running || peer.error() == QProcess::FailedToStart, 10000);
        QVERIFY(peer.state() == QProcess::Running);
        // Also ends when the peer exits early, so the check below fails at once with its output
        // and does not sit out the time-out.
        QTRY_VERIFY_WITH_TIMEOUT(lines.contains(QStringLiteral("READY")) || peer.state() == QProcess::NotRunning, 15000);
        QVERIFY2(lines.contains(QStringLiteral("READY")), qPrintable(lines.join(QLatin1Char('\n'))));

        // The server answered each command of the JavaScript client's batched frame.
        const QStringList peers = fx.server().realtime().clientsOf(sara);
        // Our own client is connected as demo, so the peer is the one connection this user has.
        // Its log is read before anything is published, while it still waits for events: the log
        // goes with the connection.
        QCOMPARE(peers.size(), 1);
        bool batched = false;
        for (const QByteArray &frame : fx.server().realtime().framesFrom(peers.first())) {
            // Commands in one frame are separated by newlines. Sent as two frames, each would hold
            // a single "subscribe" and `batched` would stay false.
            if (frame.count("\"subscribe\"") == 2 && frame.contains('\n'))
                batched = true;
        }
        QVERIFY2(batched, "the JavaScript client sent its two subscriptions in one frame");
        // The order counts as well: room before chat, as in the argument given to the peer.
        QCOMPARE(fx.server().realtime().subscriptionsOf(peers.first()), (QStringList{roomChannel, chatChannel}));

        // The same events for both.
        QVERIFY(post(fx, demoToken, QStringLiteral("wp_sync"), {{QStringLiteral("room_id"), QStringLiteral("PEER42")},
                                                                {QStringLiteral("action_type"), QStringLiteral("pause")},
                                                                {QStringLiteral("position"), QStringLiteral("42.5")}}));
        // The first post has been answered before this one starts, which fixes the order of the
        // events: pause, chat, then the two pushes of the raw frame.
        QVERIFY(post(fx, demoToken, QStringLiteral("wp_chat_send"), {{QStringLiteral("room_id"), QStringLiteral("PEER42")},
                                                                     {QStringLiteral("message"), QStringLiteral(u"سلام از میزبان")}}));
        // Two pushes in one frame, split by a newline, so each client has to take the frame apart
        // and deliver both, in order.
        const QByteArray batch = "{\"push\":{\"channel\":\"watch_party_room:PEER42\",\"pub\":{\"data\":{\"type\":\"sync_seek\",\"position\":7,\"user_id\":1}}}}\n"
                                 "{\"push\":{\"channel\":\"watch_party_chat:PEER42\",\"pub\":{\"data\":{\"type\":\"chat_message\",\"id\":99,\"user_id\":1,"
                                 "\"username\":\"demo\",\"message\":\"two\",\"created_at\":\"2024-05-01 10:00:00\",\"avatar\":\"\"}}}}";
        // Both clients need this frame: each is to see four events, and the posts account for only
        // two.
        fx.server().realtime().sendRaw(QString(), batch);

        // The server lives in this process: wait on the event loop, never block it.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 20000);
        QVERIFY2(peer.exitCode() == 0, qPrintable(lines.join(QLatin1Char('\n'))));
        // The peer's exit says nothing about how far our client has got, so its events get their
        // own wait.
        QTRY_COMPARE(ourEvents.size(), expected);

        QStringList theirs;
        for (const QString &line : std::as_const(lines)) {
            if (!line.startsWith(QLatin1String("PUB ")))
                continue;
            // The search starts after "PUB ", so it finds the space that ends the channel,
            // whatever spaces the JSON holds. For "PUB watch_party_room:PEER42 {...}" that is
            // index 27: the channel is the 23 characters from 4, the JSON starts at 28.
            const qsizetype space = line.indexOf(QLatin1Char(' '), 4);
            const QString channel = line.mid(4, space - 4);
            const QJsonObject data = QJsonDocument::fromJson(line.mid(space + 1).toUtf8()).object();
            // Parsed and written again because QJsonObject sorts its keys: {"b":1,"a":2} and
            // {"a":2, "b":1} become the same text, and only a difference in content can fail the
            // comparison.
            theirs.append(channel + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)));
        }
        QStringList mine;
        for (const CentrifugoEvent &e : std::as_const(ourEvents))
            mine.append(e.channel + QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(e.data).toJson(QJsonDocument::Compact)));
        QCOMPARE(mine, theirs);
        // Equal lists could still be wrong in the same way, so two events are checked by content:
        // the posted "pause" must arrive as "sync_pause", and the Persian message must come
        // through unchanged.
        QVERIFY(mine.first().contains(QLatin1String("\"type\":\"sync_pause\"")));
        QVERIFY(mine.at(1).contains(QStringLiteral(u"سلام از میزبان")));
    }
};

QTEST_GUILESS_MAIN(TestRealtimePeer)
#include "test_realtime_peer.moc"
