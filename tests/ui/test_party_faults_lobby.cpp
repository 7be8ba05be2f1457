// The lobby's rooms that ended or that the user may only leave: closing all as a guest or over
// rooms the server closed already, continuing a closed room, and closed rooms that must not
// show as active. The lobby's state object against the dev server, the demo user signed in.
#include "features/watch_party/domain/local_rooms_store.h"
#include "features/watch_party/presentation/create_room_screen_state.h"
#include "features/watch_party/presentation/nivra_together_screen_state.h"
#include "lobby_world.h"
#include "presentation/kit/app_toast.h"
#include "ui_test_support.h"
#include "watch_party.h"
#include "watch_party_rig.h"

#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

QStringList roomIds(const NivraTogetherScreenState &state)
{
    return roomIdsOf(*state.rooms());
}

} // namespace

class TestPartyFaultsLobby : public QObject
{
    Q_OBJECT

    std::unique_ptr<LobbyWorld> world;

    std::unique_ptr<NivraTogetherScreenState> openLobby()
    {
        auto state = std::make_unique<NivraTogetherScreenState>(world->context(), world->clock.get());
        QSignalSpy loaded(state.get(), &NivraTogetherScreenState::roomsLoaded);
        state->start();
        if (!loaded.wait(10000))
            qWarning() << "the lobby did not load its rooms";
        return state;
    }
    void track(const QString &id, qint64 ageSeconds = 0)
    {
        world->party()->localRooms()->init(world->demo());
        world->party()->localRooms()->add(world->demo(), localRoom(id, now().addSecs(-ageSeconds)));
    }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(world->clock->nowMs(), Qt::UTC); }
    void closeOnServer(const QString &code) { world->server().watchParty().room(code)->status = QStringLiteral("closed"); }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        QLoggingCategory::setFilterRules(QStringLiteral("nivra.watchparty*.info=false\nnivra.watchparty*.warning=false"));
    }
    void init()
    {
        world = std::make_unique<LobbyWorld>();
        AppToast::instance()->setClock(Clock::system());
    }
    void cleanup()
    {
        AppToast::instance()->setClock(Clock::system());
        world.reset();
    }

    // The demo user is a guest in one room (its active, minimised room), a guest in another,
    // and kept a room its host closed already: closing all leaves the rooms it may only leave,
    // drops every card and says all are closed.
    void closingAllAsAGuestAndOverClosedRooms()
    {
        QVERIFY(world->start());
        const qint64 sara = world->user("sara");
        const QString guestOf = world->openRoom(sara, {world->demo()}, 3);
        const QString alsoGuestOf = world->openRoom(sara, {world->demo()}, 4);
        const QString closed = world->openRoom(sara, {world->demo()}, 5);
        closeOnServer(closed);
        track(guestOf, 30);
        track(alsoGuestOf, 20);
        track(closed, 10);
        auto state = openLobby();
        QTRY_VERIFY(world->party()->hasRoom());

        QSignalSpy done(state.get(), &NivraTogetherScreenState::closeAllFinished);
        state->askCloseAll();
        state->answerDialog(true);
        QVERIFY(done.wait(20000));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral(u"همه‌ی پلی‌روم‌ها بسته شد"));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Success);
        QCOMPARE(state->rooms()->rowCount(), 0);
        QVERIFY(!world->party()->hasRoom());
        QVERIFY(world->party()->localRooms()->getAll(world->demo()).isEmpty());
        // Left, not closed: the host's rooms go on without the demo user.
        for (const QString &code : {guestOf, alsoGuestOf}) {
            QCOMPARE(world->server().watchParty().room(code)->status, QStringLiteral("active"));
            QVERIFY(!world->server().watchParty().room(code)->member(world->demo()));
        }
        // A room whose close got no answer at all keeps its card, and the user hears of it.
        const QString unreachable = world->openRoom(world->demo(), {}, 6);
        track(unreachable);
        auto again = openLobby();
        QTRY_VERIFY(roomIds(*again).contains(unreachable));
        devserver::Fault lost;
        lost.answer = devserver::Fault::Answer::Disconnect;
        world->server().setFault(QStringLiteral("wp_close"), lost);
        QSignalSpy doneAgain(again.get(), &NivraTogetherScreenState::closeAllFinished);
        again->askCloseAll();
        again->answerDialog(true);
        QVERIFY(doneAgain.wait(20000));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
        QVERIFY(roomIds(*again).contains(unreachable));
        QCOMPARE(world->party()->localRooms()->getAll(world->demo()).size(), 1);
    }

    // "Continue" on the card of a room its host closed: the card goes, and the user is told.
    void continuingAClosedRoomDropsItsCard()
    {
        QVERIFY(world->start());
        const QString closed = world->openRoom(world->user("sara"), {world->demo()}, 3);
        closeOnServer(closed);
        track(closed);
        auto state = openLobby();
        QTRY_VERIFY(roomIds(*state).contains(closed));
        await(state->continueRoomById(closed));
        QVERIFY(!roomIds(*state).contains(closed));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral(u"این پلی‌روم دیگر وجود ندارد و از لیست حذف شد"));
        QVERIFY(world->party()->localRooms()->getAll(world->demo()).isEmpty());
    }

    // A room closed while the user was away is not listed as an active room, also beside an open
    // room of the same title; each room shows once.
    void aClosedRoomIsNotShownAsActive()
    {
        QVERIFY(world->start());
        const qint64 sara = world->user("sara");
        const QString closed = world->openRoom(sara, {world->demo()}, 3);
        closeOnServer(closed);
        const QString open = world->openRoom(sara, {world->demo()}, 3);
        track(closed, 20);
        track(open, 10);
        auto state = openLobby();
        QTRY_VERIFY(world->party()->hasRoom());
        QCOMPARE(world->party()->roomId(), open);
        // One pass of the watcher count reads each room from the server.
        QTRY_VERIFY(!roomIds(*state).isEmpty());
        await(state->pollWatchCounts());
        QTRY_COMPARE(roomIds(*state), QStringList{open});
        QCOMPARE(world->party()->localRooms()->getAll(world->demo()).size(), 1);
    }

    // A series episode without an id of its own: the room plays no named episode, and its
    // record still keeps the season and number the user chose, for the lobby's card.
    void anEpisodeWithoutAnIdKeepsItsNumbers()
    {
        QVERIFY(world->start());
        auto state = std::make_unique<CreateRoomScreenState>(world->context(), world->clock.get());
        state->start();
        WatchPartyMovie series;
        series.id = 4;
        series.title = QStringLiteral("series");
        series.isSeries = true;
        LobbyRules::EpisodeChoice episode;
        episode.episodeId = 0;
        episode.seasonNumber = 2;
        episode.episodeNumber = 3;
        episode.episodeTitle = QStringLiteral("E3");
        QSignalSpy finished(state.get(), &CreateRoomScreenState::createFinished);
        await(state->createRoom(series, QStringLiteral("720p"), episode));
        QTRY_VERIFY(!finished.isEmpty());
        QVERIFY(world->party()->hasRoom());
        QCOMPARE(world->party()->currentEpisodeId(), std::nullopt);
        const QList<LocalRoomRecord> records = world->party()->localRooms()->getAll(world->demo());
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().seasonNumber, 2);
        QCOMPARE(records.first().episodeNumber, 3);
        QCOMPARE(records.first().episodeTitle, QStringLiteral("E3"));
    }
};

QTEST_MAIN(TestPartyFaultsLobby)
#include "test_party_faults_lobby.moc"
