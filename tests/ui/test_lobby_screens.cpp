// The lobby reached from the shell by clicks, as a new user finds it: tab 1 with a minimised and
// two tracked rooms, the join sheet, the create-room screen from the hero card, both sheets, the
// creating overlay, the room player of the series room it opens, a second member joining with
// the copied link, and Escape minimising the room to bring the lobby back; a picture of each
// step.
#include "data/api/api_service.h"
#include "features/watch_party/data/watch_party_api.h"
#include "features/watch_party/domain/local_rooms_store.h"
#include "features/watch_party/domain/lobby_rules.h"
#include "features/watch_party/presentation/create_room_screen_state.h"
#include "features/watch_party/presentation/nivra_together_screen_state.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "services/watch_party_provider.h"
#include "dev_seed.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QDateTime>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace nivra::test;

class TestLobbyScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;

    QQuickWindow *window() const { return app->window(); }
    QQuickItem *item(const QString &name) const { return find<QQuickItem>(window()->contentItem(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible());
        QVERIFY(clickWhenStill(window(), target));
    }
    void shoot(const QString &name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(imagesSettled(window()->contentItem()), 20000);
        QVERIFY(waitFrames(window(), 3));
        QVERIFY(window()->grabWindow().save(shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/lobby"), name)));
    }
    LocalRoomRecord tracked(const QString &code, const QString &title, bool series, qint64 ageSeconds)
    {
        LocalRoomRecord r;
        r.roomId = code;
        r.title = title;
        r.movieId = 3;
        r.isSeries = series;
        r.seasonNumber = series ? 1 : 0;
        r.episodeNumber = series ? 4 : 0;
        r.createdAt = QDateTime::currentDateTimeUtc().addSecs(-ageSeconds).toString(Qt::ISODateWithMs);
        return r;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }
    void init()
    {
        SignedInApp::Options options;
        options.skipOnboarding = true;
        app = std::make_unique<SignedInApp>(options);
        QVERIFY2(app->start(), qPrintable(app->failure()));
        window()->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }
    void cleanup() { app.reset(); }

    void fromTheShellToARoom()
    {
        devserver::DevServer &server = app->server();
        const qint64 demo = app->fx().demoUserId();
        const qint64 sara = server.userId(QStringLiteral("sara"));
        const qint64 ali = server.userId(QStringLiteral("ali"));
        // Two rooms of other hosts that this device joined, and the demo user's own open room.
        devserver::DevSeed::Room room;
        room.hostId = sara;
        room.guests = {ali};
        room.titleId = 5;
        const QString first = server.seed().addRoom(room);
        room.titleId = server.seed().seriesIds().at(0);
        room.episodeId = server.seed().firstEpisodeOf(room.titleId);
        room.guests = {ali, server.userId(QStringLiteral("neda"))};
        const QString second = server.seed().addRoom(room);
        room.hostId = demo;
        room.guests = {sara};
        room.titleId = 8;
        room.episodeId = 0;
        const QString own = server.seed().addRoom(room);
        WatchPartyProvider *party = app->state()->watchParty();
        party->localRooms()->init(demo);
        party->localRooms()->add(demo, tracked(first, QStringLiteral(u"فیلم اول"), false, 600));
        party->localRooms()->add(demo, tracked(second, QStringLiteral(u"سریال دوم"), true, 300));

        // Tab 1 from the navigation bar.
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("topNavItem1")), 15000);
        click(item(QStringLiteral("topNavItem1")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("lobbyPage")), 10000);
        auto *lobby = item(QStringLiteral("nivraTogetherScreen"))->property("lobbyState").value<NivraTogetherScreenState *>();
        QVERIFY(lobby);
        QTRY_VERIFY_WITH_TIMEOUT(lobby->rooms()->rowCount() == 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(lobby->watchCounts().size() == 3, 10000);
        QCOMPARE(roleValue(lobby->rooms(), 0, "roomId").toString(), own);
        QCOMPARE(lobby->closeAllText(), QStringLiteral(u"بستن همه (۳)"));
        shoot(QStringLiteral("lobby.png"));

        // The join sheet, and Escape closes it.
        click(item(QStringLiteral("joinRoomButton")));
        QTRY_VERIFY(shown(QStringLiteral("joinField")));
        shoot(QStringLiteral("join-sheet.png"));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!shown(QStringLiteral("joinField")));

        // The create-room screen from the hero card.
        click(item(QStringLiteral("createRoomButton")));
        QTRY_VERIFY(shown(QStringLiteral("createRoomScreen")));
        auto *create = item(QStringLiteral("createRoomScreen"))->property("createState").value<CreateRoomScreenState *>();
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(!create->loading() && shown(QStringLiteral("createRoomGrid")), 15000);
        QCOMPARE(create->columnsFor(window()->width()), 10);
        shoot(QStringLiteral("create-room.png"));

        // A series: the episode sheet, then the quality sheet.
        int seriesIndex = -1;
        for (int i = 0; i < create->titles().size() && seriesIndex < 0; ++i) {
            if (create->titles().at(i).isSeries)
                seriesIndex = i;
        }
        QVERIFY(seriesIndex >= 0 && seriesIndex < 10);
        click(item(QStringLiteral("titleCard%1").arg(seriesIndex)));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("episodeRow0")), 15000);
        shoot(QStringLiteral("episode-sheet.png"));
        click(item(QStringLiteral("episodeRow0")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("qualityConfirm")), 15000);
        QTRY_VERIFY(!shown(QStringLiteral("episodeRow0")));
        shoot(QStringLiteral("quality-sheet.png"));

        // Creating: the overlay while the server takes its time, then the room in the lobby's place.
        devserver::Fault slow;
        slow.delayMs = 2500;
        server.setFault(QStringLiteral("wp_create"), slow);
        click(item(QStringLiteral("qualityConfirm")));
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("creatingOverlay")), 5000);
        shoot(QStringLiteral("creating.png"));
        QTRY_VERIFY_WITH_TIMEOUT(party->inRoom(), 20000);
        QTRY_VERIFY(!shown(QStringLiteral("createRoomScreen")));
        const QString code = party->roomId();
        QVERIFY(code != own);
        QVERIFY(party->currentRoom()->movieIsSeries);
        QTRY_VERIFY(shown(QStringLiteral("player_") + code));
        const QList<LocalRoomRecord> kept = party->localRooms()->getAll(demo);
        QVERIFY(std::any_of(kept.begin(), kept.end(), [&](const LocalRoomRecord &r) { return r.roomId == code; }));
        shoot(QStringLiteral("room.png"));

        // A second member joins with the copied link.
        ApiService saraApi(ApiService::Options{ServerConfig(app->fx().origin(), QStringLiteral("nivra")), nullptr, {}});
        saraApi.setToken(server.signIn(QStringLiteral("sara"), QStringLiteral("nivra-sample-2024")));
        WatchPartyApi saraRooms(&saraApi, nullptr);
        const QString joined = LobbyRules::roomCodeFromText(lobby->roomLink());
        QCOMPARE(joined, code);
        const QJsonObject answer = await(saraRooms.joinRoom(joined));
        QCOMPARE(answer.value(QStringLiteral("room")).toObject().value(QStringLiteral("id")).toString(), code);
        QCOMPARE(answer.value(QStringLiteral("members")).toArray().size(), 2);

        // Escape, taken by the room player (the shell leaves it alone inside a room), minimises
        // whether the stream plays or the error panel shows: the lobby again, the new room first.
        QVERIFY(waitFrames(window(), 2));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("lobbyPage")), 10000);
        QTRY_COMPARE(roleValue(lobby->rooms(), 0, "roomId").toString(), code);
    }
};

QTEST_MAIN(TestLobbyScreens)
#include "test_lobby_screens.moc"
