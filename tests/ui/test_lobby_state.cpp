// The lobby's state object against the dev server: the first-showing skeleton, a signed-out
// lobby, the member-count poll and when it stays quiet, stale rooms, the minimised room counted
// once, a tracked room that is gone, closing all with a failure, and joining from the sheet.
#include "features/watch_party/domain/local_rooms_store.h"
#include "features/watch_party/presentation/nivra_together_screen_state.h"
#include "lobby_world.h"
#include "presentation/kit/app_toast.h"
#include "presentation/kit/snack_bar.h"
#include "ui_test_support.h"
#include "watch_party_rig.h"

#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

QStringList roomIds(const NivraTogetherScreenState &state)
{
    return roomIdsOf(*state.rooms());
}

// The row is looked up by room id, so a check does not depend on where the list has placed the
// room. For an id that is not listed, indexOf gives -1 and that is the row asked for, so check
// that the room is listed first if its absence is possible.
QVariantMap card(const NivraTogetherScreenState &state, const QString &id)
{
    return rowMap(state.rooms(), int(roomIds(state).indexOf(id)));
}

} // namespace

// Each test starts its own world, seeds rooms and tracked records, and opens the lobby last, since
// opening is what loads them. Timers are driven by the world's clock through advance(), while
// signal waits and QTRY checks run in real time because the requests go to a dev server.
class TestLobbyState : public QObject
{
    Q_OBJECT

    std::unique_ptr<LobbyWorld> world;

    std::unique_ptr<NivraTogetherScreenState> openLobby()
    {
        // The state runs on the world's clock, so a test decides when its skeleton and poll timers
        // fire.
        auto state = std::make_unique<NivraTogetherScreenState>(world->context(), world->clock.get());
        QSignalSpy loaded(state.get(), &NivraTogetherScreenState::roomsLoaded);
        state->start();
        // A signed-out lobby is not waited for. A load that misses the ten seconds only warns, and
        // the state is still returned, so the failure shows up in the caller's own checks.
        if (world->app->auth()->signedIn() && !loaded.wait(10000))
            qWarning() << "the lobby did not load its rooms";
        return state;
    }
    void track(const LocalRoomRecord &r)
    {
        // Tests that track two rooms run init() twice for the same user, and they rely on the
        // first record surviving the second call.
        world->party()->localRooms()->init(world->demo());
        world->party()->localRooms()->add(world->demo(), r);
    }
    // Record ages are measured from the world's clock, the same one the lobby state is given, so
    // that age limits can be hit to the second.
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(world->clock->nowMs(), Qt::UTC); }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }
    void init()
    {
        // The world is built here but started by each test, because one of them starts it signed
        // out.
        world = std::make_unique<LobbyWorld>();
        // Only the skeleton's own test meets the first lobby of the process.
        NivraTogetherScreenState::resetInitialSkeletonForTests(true);
        // The toast would time itself on the clock of the first services it met, long gone.
        AppToast::instance()->setClock(Clock::system());
    }
    void cleanup()
    {
        // The toast is shared by the whole process and outlives the world, so it goes back to the
        // system clock before the world is destroyed.
        AppToast::instance()->setClock(Clock::system());
        world.reset();
    }

    void skeletonGreetsTheFirstLobbyOnly()
    {
        QVERIFY(world->start());
        // Undoes the call in init() that marks the skeleton as already shown. It has to come
        // before the lobby is opened.
        NivraTogetherScreenState::resetInitialSkeletonForTests();
        auto first = openLobby();
        QCOMPARE(first->page(), QStringLiteral("skeleton"));
        // The limit is 750 ms: after 749 the skeleton still stands, and one more millisecond
        // brings the lobby. The second lobby shows its page with no advance at all.
        world->clock->advance(749);
        QCOMPARE(first->page(), QStringLiteral("skeleton"));
        world->clock->advance(1);
        QCOMPARE(first->page(), QStringLiteral("lobby"));
        auto later = openLobby();
        QCOMPARE(later->page(), QStringLiteral("lobby"));
    }

    void signedOutShowsNoRoomsAndWritesNoUser()
    {
        QVERIFY(world->start(false));
        auto state = openLobby();
        QTRY_VERIFY(state->polling() == false);
        QVERIFY(!state->signedIn());
        QVERIFY(state->rooms()->rowCount() == 0);
        QVERIFY(!world->party()->currentUserId().has_value());
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_active")), 0);
    }

    void pollCountsWatchersOnlyOnTheLobbyTab()
    {
        QVERIFY(world->start());
        const QString code = world->openRoom(world->user("sara"), {world->user("ali"), world->user("neda")});
        track(localRoom(code, now()));
        // Leaves the lobby tab before the state exists, so that opening the lobby cannot itself
        // ask for a count.
        world->app->navigation()->setCurrentIndex(0);
        auto state = openLobby();
        // Another tab: the timer ticks, no room is asked for.
        world->clock->advance(NivraTogetherScreenState::kPollMs * 2);
        // Advancing the clock costs no real time, so this short wait gives a request sent by
        // mistake the chance to reach the server and be counted.
        QTest::qWait(50);
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_get")), 0);
        // Until a count has arrived, the card's line names the kind of title instead of the number
        // of watchers.
        QCOMPARE(card(*state, code).value(QStringLiteral("line")).toString(), QStringLiteral(u"فیلم"));

        QSignalSpy polled(state.get(), &NivraTogetherScreenState::pollFinished);
        // The clock is not advanced after the switch, so the poll awaited below has to come from
        // the change of tab. It counts three people: the host sara and the guests ali and neda.
        world->app->navigation()->setCurrentIndex(1);
        QVERIFY(polled.wait(10000));
        QCOMPARE(card(*state, code).value(QStringLiteral("line")).toString(), QStringLiteral(u"۳ نفر در حال تماشا"));
        QVERIFY(world->server().requestCount(QStringLiteral("wp_get")) >= 1);

        // Inside a room: quiet again.
        world->party()->setInRoomForTests(true);
        // The poll above has already logged a request, so the log is emptied for the zero below to
        // mean something.
        world->server().clearRequestLog();
        world->clock->advance(NivraTogetherScreenState::kPollMs * 2);
        QTest::qWait(50);
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_get")), 0);
        world->party()->setInRoomForTests(false);
    }

    void staleRoomsCloseForEverybody()
    {
        QVERIFY(world->start());
        // Rooms of another host: the demo user has no room of its own to be shown minimised.
        const QString kept = world->openRoom(world->user("sara"));
        const QString stale = world->openRoom(world->user("sara"), {}, 4);
        // The limit is twelve hours and includes its last second: a room 43200 seconds old stays,
        // one of 43201 seconds is closed.
        track(localRoom(kept, now().addSecs(-12 * 3600)));
        track(localRoom(stale, now().addSecs(-12 * 3600 - 1)));
        auto state = openLobby();
        QVERIFY(roomIds(*state).contains(kept));
        QVERIFY(!roomIds(*state).contains(stale));
        // Retried, because the close request may still be on its way when the rooms have loaded.
        // Exactly one is expected, and the next check ties it to the stale room.
        QTRY_VERIFY(world->server().requestCount(QStringLiteral("wp_close")) == 1);
        QCOMPARE(world->server().requestsFor(QStringLiteral("wp_close")).at(0).formValue(QStringLiteral("room_id")), stale);
    }

    void minimisedRoomIsShownAndCountedOnce()
    {
        QVERIFY(world->start());
        const QString code = world->openRoom(world->demo(), {world->user("sara")});
        // The room is now known from two sides, the local record and the server's active room,
        // which is how it could end up listed twice.
        track(localRoom(code, now()));
        auto state = openLobby();
        // The server names the demo user's room: it is the minimised one, listed once.
        QTRY_VERIFY(world->party()->hasRoom());
        QTRY_COMPARE(roomIds(*state), QStringList{code});
        QVERIFY(card(*state, code).value(QStringLiteral("current")).toBool());
        QCOMPARE(state->closeAllText(), QStringLiteral(u"بستن همه (۱)"));
    }

    void badgesOfTrackedRooms()
    {
        QVERIFY(world->start());
        // The 0 given here appears as ۱ in the badge, while the 5 stays ۵. A film has an empty
        // badge.
        track(localRoom(QStringLiteral("SER001"), now(), true, 0, 5));
        // Added last but 60 seconds older, so a list that simply put the latest addition on top
        // would fail the order check below.
        track(localRoom(QStringLiteral("MOV001"), now().addSecs(-60)));
        auto state = openLobby();
        QCOMPARE(card(*state, QStringLiteral("SER001")).value(QStringLiteral("badge")).toString(), QStringLiteral(u"ف ۱ · ق ۵"));
        QCOMPARE(card(*state, QStringLiteral("SER001")).value(QStringLiteral("line")).toString(), QStringLiteral(u"سریال"));
        QCOMPARE(card(*state, QStringLiteral("MOV001")).value(QStringLiteral("badge")).toString(), QString());
        // Newest first.
        QCOMPARE(roomIds(*state), (QStringList{QStringLiteral("SER001"), QStringLiteral("MOV001")}));
    }

    void aRoomThatIsGoneLeavesTheList()
    {
        QVERIFY(world->start());
        // No room with this code is opened on the server, so the local record is all there is of
        // it.
        track(localRoom(QStringLiteral("GONE99"), now()));
        auto state = openLobby();
        QVERIFY(roomIds(*state).contains(QStringLiteral("GONE99")));
        await(state->continueRoomById(QStringLiteral("GONE99")));
        QVERIFY(!roomIds(*state).contains(QStringLiteral("GONE99")));
        QCOMPARE(AppToast::instance()->message(), QStringLiteral(u"این پلی‌روم دیگر وجود ندارد و از لیست حذف شد"));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Info);
        // The record has to leave the store as well as the list, or the next load would bring the
        // card back.
        QVERIFY(world->party()->localRooms()->getAll(world->demo()).isEmpty());
    }

    void closingAllCountsFailures()
    {
        QVERIFY(world->start());
        const QString first = world->openRoom(world->demo(), {}, 3);
        const QString second = world->openRoom(world->demo(), {}, 4);
        track(localRoom(first, now().addSecs(-10)));
        track(localRoom(second, now()));
        auto state = openLobby();
        // One of them is the demo user's active room, shown minimised.
        QTRY_VERIFY(world->party()->hasRoom());

        // The close of one room gets no answer at all (a refusal would be answered by leaving).
        devserver::Fault lost;
        lost.answer = devserver::Fault::Answer::Disconnect;
        // Limits the fault to the close request for the first room, so the second closes normally
        // and the run ends half failed.
        lost.onlyWith = {{QStringLiteral("room_id"), first}};
        world->server().setFault(QStringLiteral("wp_close"), lost);
        // Asking only opens the dialog; closing begins with answerDialog(true), so the spy is set
        // up between the two.
        state->askCloseAll();
        QCOMPARE(state->dialog(), QStringLiteral("all"));
        QSignalSpy done(state.get(), &NivraTogetherScreenState::closeAllFinished);
        state->answerDialog(true);
        QVERIFY(done.wait(20000));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Error);
        QVERIFY(!AppToast::instance()->message().isEmpty());
        // The room whose close failed stays listed and can be tried again, while the closed one is
        // gone.
        QVERIFY(roomIds(*state).contains(first));
        QVERIFY(!roomIds(*state).contains(second));
    }

    void closingAllWithoutFailuresSaysSo()
    {
        QVERIFY(world->start());
        const QString first = world->openRoom(world->demo(), {}, 3);
        const QString second = world->openRoom(world->demo(), {}, 4);
        track(localRoom(first, now().addSecs(-10)));
        track(localRoom(second, now()));
        auto state = openLobby();
        // Waits until the active room is known, so that closing all meets a room that is both
        // minimised and tracked.
        QTRY_VERIFY(world->party()->hasRoom());
        QSignalSpy done(state.get(), &NivraTogetherScreenState::closeAllFinished);
        state->askCloseAll();
        state->answerDialog(true);
        QVERIFY(done.wait(20000));
        QCOMPARE(AppToast::instance()->type(), AppToast::ToastType::Success);
        QCOMPARE(AppToast::instance()->message(), QStringLiteral(u"همه‌ی پلی‌روم‌ها بسته شد"));
        QVERIFY(state->rooms()->rowCount() == 0);
        QVERIFY(!world->party()->hasRoom());
        // Two requests for two rooms: the minimised room is also tracked, yet it is closed once.
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_close")), 2);
    }

    void cancellingTheDialogClosesNothing()
    {
        QVERIFY(world->start());
        track(localRoom(QStringLiteral("KEEP01"), now()));
        auto state = openLobby();
        state->askClose(QStringLiteral("KEEP01"));
        QCOMPARE(state->dialog(), QStringLiteral("one"));
        state->answerDialog(false);
        // An empty name means that no dialog is open.
        QCOMPARE(state->dialog(), QString());
        QVERIFY(roomIds(*state).contains(QStringLiteral("KEEP01")));
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_close")), 0);
    }

    void joinTextsThatLeaveNoCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("app link alone") << "nivra://watch/";
        // A code does stand in this text, but the slash at the end leaves nothing after it, and
        // the text is refused like the bare app link.
        QTest::newRow("web link ending in /") << "https://nivra.app/watch/ABC123/";
    }
    void joinTextsThatLeaveNoCode()
    {
        QFETCH(QString, text);
        QVERIFY(world->start());
        auto state = openLobby();
        await(state->joinRoomFromText(text));
        QVERIFY(state->snack()->shown());
        QCOMPARE(state->snack()->text(), QStringLiteral(u"شناسه روم نامعتبر است"));
        // The text is turned down before anything is sent, so the server sees no join.
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_join")), 0);
    }

    void joiningFromTheSheetShowsTheRoomAndMinimisingTheLobby()
    {
        QVERIFY(world->start());
        const QString code = world->openRoom(world->user("sara"));
        auto state = openLobby();
        QSignalSpy closeSheet(state.get(), &NivraTogetherScreenState::joinSheetCloseRequested);
        await(state->joinRoomFromText(QStringLiteral("nivra://watch/") + code));
        QCOMPARE(closeSheet.size(), 1);
        QCOMPARE(state->page(), QStringLiteral("player"));
        QCOMPARE(state->playerKey(), QStringLiteral("player_") + code);
        QVERIFY(!state->joining());

        // A fresh spy, created after the first load, so the wait is for the reload that minimising
        // causes.
        QSignalSpy reloaded(state.get(), &NivraTogetherScreenState::roomsLoaded);
        state->minimizeRoom();
        QVERIFY(reloaded.wait(10000));
        QCOMPARE(state->page(), QStringLiteral("lobby"));
        // This room was never passed to track(); joining it is what puts it in the list.
        QVERIFY(roomIds(*state).contains(code));
        QVERIFY(card(*state, code).value(QStringLiteral("current")).toBool());
    }

    // The lobby asks for the user's room as it opens; a join made before that answer lands is
    // newer, and the old answer takes nothing from it (on a slow server the join failed, or the
    // joined room was dropped).
    void anActiveRoomAnswerOlderThanAJoinLeavesTheRoomJoined()
    {
        QVERIFY(world->start());
        const QString code = world->openRoom(world->user("sara"));
        devserver::Fault late;
        late.delayMs = 3000;
        world->server().setFault(QStringLiteral("wp_active"), late);
        // The coroutine starts running at the call and is kept without being awaited, so its
        // delayed request is already under way when the join begins.
        QCoro::Task<> check = world->party()->checkActiveRoom();
        QVERIFY(await(world->party()->joinRoom(code)));
        // The checks must wait for the late answer to land; made earlier, they would pass without
        // testing it.
        await(std::move(check));
        QVERIFY(world->party()->inRoom());
        QCOMPARE(world->party()->roomId(), code);
        QVERIFY(world->party()->errorText().isEmpty());
    }

    void aFailedJoinShowsTheRoomError()
    {
        QVERIFY(world->start());
        auto state = openLobby();
        await(state->joinRoomFromText(QStringLiteral(" NOPE00 ")));
        // The spaces around the code are cut off before it is sent.
        QCOMPARE(world->server().requestsFor(QStringLiteral("wp_join")).at(0).formValue(QStringLiteral("room_id")), QStringLiteral("NOPE00"));
        QVERIFY(state->snack()->shown());
        QCOMPARE(state->snack()->text(), world->party()->errorText());
        // Without this, the comparison above would also pass if both texts were empty.
        QVERIFY(!state->snack()->text().isEmpty());
        QCOMPARE(state->page(), QStringLiteral("lobby"));
    }
};

// Supplies the main() that runs the private slots as tests. The class is declared in this source
// file, so its moc output has to be included after it.
QTEST_MAIN(TestLobbyState)
#include "test_lobby_state.moc"
