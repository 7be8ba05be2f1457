// The create-room screen's and its sheets' state objects against the dev server: the seeded
// grid and its stand-in, the search, back with search text, creating (leaving another room
// first, a slow answer that still ends in the room), and the episode and quality sheets.
#include "features/watch_party/presentation/create_room_screen_state.h"
#include "features/watch_party/presentation/room_sheet_states.h"
#include "lobby_world.h"
#include "presentation/kit/snack_bar.h"
#include "ui_test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Keeps the order of the list, so comparing two results checks the sequence of titles as well as
// which ones are there.
QList<qint64> idsOf(const QList<WatchPartyMovie> &titles)
{
    QList<qint64> ids;
    for (const WatchPartyMovie &t : titles)
        ids.append(t.id);
    return ids;
}

// The text is parsed as a whole document, whose top level is an array or an object. Text that does
// not parse is no array and ends as an empty object without a warning, so a typo in a test's JSON
// shows up only as missing data.
devserver::Fault replaceData(const char *json)
{
    devserver::Fault f;
    f.answer = devserver::Fault::Answer::ReplaceData;
    f.dataReplacement = QJsonDocument::fromJson(QByteArray(json)).isArray()
                            ? QJsonValue(QJsonDocument::fromJson(QByteArray(json)).array())
                            : QJsonValue(QJsonDocument::fromJson(QByteArray(json)).object());
    return f;
}

} // namespace

// Each test gets its own LobbyWorld, and the state objects take its context and sometimes its
// clock. They are locals of the test, so they are destroyed before cleanup() resets the world they
// point into. Waiting for typed text is driven by advancing the world's clock by hand, while the
// server's answers arrive in real time and are awaited through signal spies.
class TestCreateRoomState : public QObject
{
    Q_OBJECT

    std::unique_ptr<LobbyWorld> world;

    // The spy is connected before start(), and wait() counts only a signal that arrives while it
    // waits, so the load has to finish through the event loop. A timeout only warns and still
    // returns the state; the checks in the calling test must then notice that the titles are
    // missing.
    std::unique_ptr<CreateRoomScreenState> openScreen()
    {
        auto state = std::make_unique<CreateRoomScreenState>(world->context(), world->clock.get());
        QSignalSpy loaded(state.get(), &CreateRoomScreenState::loadFinished);
        state->start();
        if (!loaded.wait(15000))
            qWarning() << "the titles did not load";
        return state;
    }
    // The ids are set before start(), which sends the request. The if constexpr drops the
    // setEpisodeId call for other sheet types, so they need no such method. An episodeId of 0
    // means the title itself: the quality sheet then asks for get_movie_links, and with 55 it asks
    // for get_episode_links.
    template<typename Sheet>
    std::unique_ptr<Sheet> openSheet(qint64 movieId, qint64 episodeId = 0)
    {
        auto sheet = std::make_unique<Sheet>(world->context());
        sheet->setMovieId(movieId);
        if constexpr (std::is_same_v<Sheet, RoomQualitySheetState>)
            sheet->setEpisodeId(episodeId);
        QSignalSpy loaded(sheet.get(), &Sheet::loadFinished);
        sheet->start();
        if (!loaded.wait(15000))
            qWarning() << "the sheet did not load";
        return sheet;
    }

private Q_SLOTS:
    void initTestCase() { initUiTests(); }
    // A new world for each test keeps faults, the request log and the joined room of one test out
    // of the next. When the server does not start, QVERIFY fails here and Qt Test skips the test
    // function.
    void init()
    {
        world = std::make_unique<LobbyWorld>();
        QVERIFY(world->start());
    }
    void cleanup() { world.reset(); }

    // Compares the ids in order, so a shuffle that differed between openings would fail. The
    // server is shared by both screens and its log is not cleared, so the counts cover two
    // openings: 2 catalogue requests each make 4, and 1 room search each makes 2, although the
    // catalogue had titles to show.
    void seedIsTheSameOnEveryOpening()
    {
        auto first = openScreen();
        QVERIFY(!first->loading());
        QVERIFY(!first->titles().isEmpty());
        QVERIFY(first->titles().size() <= 60);
        auto second = openScreen();
        QCOMPARE(idsOf(second->titles()), idsOf(first->titles()));
        // Both catalogue lists and the room search were asked for.
        QCOMPARE(world->server().requestCount(QStringLiteral("get_movies_paginated")), 4);
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_search_movies")), 2);
    }

    // With no catalogue titles the grid falls back to the answer of wp_search_movies. Title 2 is
    // dropped for having no qualities, despite the best rating. Title 3 leads with 8.1, and 4 and
    // 1 tie at 6.5, where the higher id goes first, giving 3, 4, 1.
    void anEmptyCatalogueShowsTheRoomSearch()
    {
        world->server().setFault(QStringLiteral("get_movies_paginated"), replaceData(R"({"movies":[]})"));
        world->server().setFault(QStringLiteral("wp_search_movies"), replaceData(R"({"movies":[
            {"id":1,"title":"a","poster_url":"","is_series":false,"qualities":["720p"],"rating":6.5},
            {"id":2,"title":"b","poster_url":"","is_series":false,"qualities":[],"rating":9.9},
            {"id":3,"title":"c","poster_url":"","is_series":true,"qualities":["1080p"],"rating":8.1},
            {"id":4,"title":"d","poster_url":"","is_series":false,"qualities":["480p"],"rating":6.5}]})"));
        auto state = openScreen();
        QCOMPARE(idsOf(state->titles()), (QList<qint64>{3, 4, 1}));
    }

    // Only the room search is refused here and the catalogue answers as usual, yet the grid stays
    // empty: one failed request fails the whole load. The snack bar puts its own prefix before the
    // server's message.
    void aFailedRoomSearchSaysSo()
    {
        devserver::Fault refuse;
        refuse.answer = devserver::Fault::Answer::ErrorEnvelope;
        refuse.message = QStringLiteral(u"جستجو ممکن نیست");
        world->server().setFault(QStringLiteral("wp_search_movies"), refuse);
        auto state = openScreen();
        QVERIFY(!state->loading());
        QVERIFY(state->titles().isEmpty());
        QCOMPARE(state->snack()->text(), QStringLiteral(u"خطا: Exception: جستجو ممکن نیست"));
    }

    void searchSendsOneCharacterAndSpacesReload()
    {
        auto state = openScreen();
        // Opening the screen has already sent a wp_search_movies request, so without this the
        // count of 0 below could not hold and at(0) would be the wrong request.
        world->server().clearRequestLog();
        QSignalSpy searched(state.get(), &CreateRoomScreenState::searchFinished);
        state->setSearchText(QStringLiteral("a"));
        // The search waits for 300 ms without typing. 299 ms must send nothing and the next one
        // must send it, which pins the boundary exactly; a single character is enough to search.
        world->clock->advance(299);
        QCOMPARE(world->server().requestCount(QStringLiteral("wp_search_movies")), 0);
        world->clock->advance(1);
        QVERIFY(searched.wait(10000));
        QCOMPARE(world->server().requestsFor(QStringLiteral("wp_search_movies")).at(0).queryValue(QStringLiteral("q")), QStringLiteral("a"));
        // Qualities first, then the higher id.
        const QList<WatchPartyMovie> found = state->titles();
        QVERIFY(!found.isEmpty());
        for (int i = 1; i < found.size(); ++i) {
            const bool before = !found.at(i - 1).qualities.isEmpty();
            const bool here = !found.at(i).qualities.isEmpty();
            // False sorts below true, so this fails only where a title without qualities stands
            // before one that has them.
            QVERIFY(before >= here);
            // Within one group the ids must fall strictly, so a title listed twice fails as well.
            if (before == here)
                QVERIFY(found.at(i - 1).id > found.at(i).id);
        }

        world->server().clearRequestLog();
        QSignalSpy loaded(state.get(), &CreateRoomScreenState::loadFinished);
        // Text of spaces alone counts as no search. After the same 300 ms it takes the loading
        // path, ending in loadFinished instead of searchFinished and asking for both catalogue
        // lists again.
        state->setSearchText(QStringLiteral("   "));
        world->clock->advance(300);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(world->server().requestCount(QStringLiteral("get_movies_paginated")), 2);
    }

    // softBack() returns true when it has used the back action itself, here by clearing the text,
    // and false when the caller should go on and close. The clock is not advanced, so no search is
    // sent for the typed letters.
    void backClearsTheSearchThenCloses()
    {
        auto state = openScreen();
        state->setSearchText(QStringLiteral("x"));
        QVERIFY(state->softBack());
        QCOMPARE(state->searchText(), QString());
        QVERIFY(!state->softBack());
        // A sheet over the screen takes the back action itself.
        state->setSearchText(QStringLiteral("y"));
        // With a sheet open, false has another meaning: the text must stay, since the back action
        // belongs to the sheet.
        state->setSheetOpen(true);
        QVERIFY(!state->softBack());
        QCOMPARE(state->searchText(), QStringLiteral("y"));
    }

    void seriesOpensTheEpisodeSheetAndMoviesTheQualitySheet()
    {
        auto state = openScreen();
        QSignalSpy episodes(state.get(), &CreateRoomScreenState::episodeSheetRequested);
        QSignalSpy qualities(state.get(), &CreateRoomScreenState::qualitySheetRequested);
        // Both iterators below come from this one copy, so their distance from begin() is the row
        // that openTitle() expects. It is const, so begin() does not detach the list.
        const QList<WatchPartyMovie> titles = state->titles();
        const auto series = std::find_if(titles.begin(), titles.end(), [](const WatchPartyMovie &t) { return t.isSeries; });
        const auto movie = std::find_if(titles.begin(), titles.end(), [](const WatchPartyMovie &t) { return !t.isSeries; });
        QVERIFY(series != titles.end() && movie != titles.end());
        state->openTitle(int(series - titles.begin()));
        QCOMPARE(episodes.size(), 1);
        QCOMPARE(episodes.at(0).at(0).toMap().value(QStringLiteral("id")).toLongLong(), series->id);
        // Continues from the title opened just before, so openTitle() has to come first. The id
        // arrives as text and must come out as episode 42 in the quality sheet's request.
        state->episodeChosen(QVariantMap{{QStringLiteral("id"), QStringLiteral("42")}, {QStringLiteral("title"), QStringLiteral("E")},
                                         {QStringLiteral("season_number"), 2}, {QStringLiteral("episode_number"), 7}});
        QCOMPARE(qualities.size(), 1);
        QCOMPARE(qualities.at(0).at(0).toMap().value(QStringLiteral("episodeId")).toLongLong(), 42);
        QCOMPARE(qualities.at(0).at(0).toMap().value(QStringLiteral("episodeTitle")).toString(), QStringLiteral("E"));
        state->openTitle(int(movie - titles.begin()));
        QCOMPARE(qualities.size(), 2);
        // A film goes straight to the quality sheet with episode 0; the 42 chosen for the series
        // must not carry over.
        QCOMPARE(qualities.at(1).at(0).toMap().value(QStringLiteral("episodeId")).toLongLong(), 0);
    }

    void confirmingInAnotherRoomLeavesItFirst()
    {
        const QString other = world->openRoom(world->user("sara"));
        QVERIFY(await(world->party()->joinRoom(other)));
        auto state = openScreen();
        // Joining and loading have filled the log; from here it holds only what confirming sends.
        world->server().clearRequestLog();
        QSignalSpy closed(state.get(), &CreateRoomScreenState::closeRequested);
        QSignalSpy finished(state.get(), &CreateRoomScreenState::createFinished);
        // Selects the title that qualityConfirmed() then creates the room for.
        state->openTitle(0);
        state->qualityConfirmed(QStringLiteral("720p"), QStringLiteral("https://x/720.mp4"));
        QVERIFY(state->creating());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(closed.size(), 1);
        const QList<devserver::LoggedRequest> log = world->server().requestLog();
        // Each index keeps the first request of its kind, with -1 for not seen. Since leave must
        // be at least 0, create > leave also proves that a create request was sent.
        qsizetype leave = -1, create = -1;
        for (qsizetype i = 0; i < log.size(); ++i) {
            const QString action = log.at(i).action;
            if (action == QLatin1String("wp_leave") && leave < 0)
                leave = i;
            if (action == QLatin1String("wp_create") && create < 0)
                create = i;
        }
        QVERIFY(leave >= 0 && create > leave);
        QVERIFY(world->party()->inRoom());
        // Being in a room would also be true had the leave and create done nothing, so the room id
        // must differ from the one joined first.
        QVERIFY(world->party()->roomId() != other);
    }

    void aSlowCreateEndsInTheRoomWithoutAFailure()
    {
        devserver::Fault slow;
        // Leaves 1.5 s after the 12.5 s wait below, so the checks in between run while the answer
        // is still pending. The delay is real time and the world's clock does not shorten it.
        slow.delayMs = 14000;
        world->server().setFault(QStringLiteral("wp_create"), slow);
        auto state = openScreen();
        QSignalSpy finished(state.get(), &CreateRoomScreenState::createFinished);
        state->openTitle(0);
        state->qualityConfirmed(QStringLiteral("720p"), QStringLiteral("https://x/720.mp4"));
        // Past the old 12 s cap: still creating, nothing reported.
        QTest::qWait(12500);
        QVERIFY(state->creating());
        QVERIFY(!state->snack()->shown());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // Checked again after the end, since a late failure message could still come along with
        // the success.
        QVERIFY(!state->snack()->shown());
        QVERIFY(world->party()->inRoom());
    }

    // The answer mixes numbers and text and leaves fields out. The season number "2" is read as a
    // number, a duration of "0" shows nothing, and labels use Persian digits.
    void episodeSheet()
    {
        world->server().setFault(QStringLiteral("get_movie_episodes"), replaceData(R"({"seasons":[
            {"season_number":"2","episodes":[{"id":"42","season_number":0,"episode_number":1,"title":"T","duration":45},
                                             {"id":43,"episode_number":2,"duration":"0"},
                                             {"id":44}]}]})"));
        auto sheet = openSheet<RoomEpisodeSheetState>(7);
        QCOMPARE(sheet->seasonLabels(), QStringList{QStringLiteral(u"فصل ۲")});
        const RoomEpisodesModel *rows = sheet->episodes();
        QCOMPARE(rows->rowCount(), 3);
        QCOMPARE(roleValue(rows, 0, "duration").toString(), QStringLiteral(u"۴۵ دقیقه"));
        QCOMPARE(roleValue(rows, 1, "duration").toString(), QString());
        // The third episode has no number or title, so its position stands in: index 2 gives
        // number 3, and the title is built from the same number.
        QCOMPARE(roleValue(rows, 2, "number").toString(), QStringLiteral(u"۳"));
        QCOMPARE(roleValue(rows, 2, "title").toString(), QStringLiteral(u"قسمت ۳"));
        // The episode itself says season 0, so the number of the season it is listed under is
        // used.
        QCOMPARE(sheet->pick(0).value(QStringLiteral("season_number")).toLongLong(), 2);
    }

    void episodeSheetOfTwoSeasonsAndAFailure()
    {
        auto sheet = openSheet<RoomEpisodeSheetState>(world->server().seed().seriesIds().at(0));
        QVERIFY(sheet->error().isEmpty());
        QVERIFY(sheet->hasSeasons());
        devserver::Fault refuse;
        refuse.answer = devserver::Fault::Answer::ErrorEnvelope;
        refuse.message = QStringLiteral(u"قسمت‌ها در دسترس نیست");
        // Set only after the first sheet has loaded, so the seeded series answers normally and the
        // second sheet gets the refusal. Its error is the server's message without the prefix the
        // create screen adds.
        world->server().setFault(QStringLiteral("get_movie_episodes"), refuse);
        auto failed = openSheet<RoomEpisodeSheetState>(7);
        QCOMPARE(failed->error(), QStringLiteral(u"قسمت‌ها در دسترس نیست"));
    }

    // Four links give 1 + 2 rows in two categories. The first has no quality and falls under low
    // quality, with a dash as its label; the two marked dubbed form the other category; the one
    // typed Download is left out.
    void qualitySheet()
    {
        world->server().setFault(QStringLiteral("get_movie_links"), replaceData(R"({"links":[
            {"url":"c/low/stream.ts","quality":"","type":"watch","size":"700 MB"},
            {"url":"c/a.web-dl.mkv","quality":"1080p dubbed"},
            {"url":"c/b.mkv","quality":"720p","type":"Download"},
            {"url":"c/c.dubbed.mkv","quality":"720p dubbed"}],"subtitle_url":"c/s.srt"})"));
        auto sheet = openSheet<RoomQualitySheetState>(7);
        QCOMPARE(sheet->categories(), (QStringList{QStringLiteral(u"کیفیت کم"), QStringLiteral(u"دوبله فارسی")}));
        QVERIFY(sheet->hasSubtitle());
        QCOMPARE(sheet->links()->rowCount(), 1);
        QCOMPARE(roleValue(sheet->links(), 0, "label").toString(), QStringLiteral(u"—"));
        QCOMPARE(roleValue(sheet->links(), 0, "size").toString(), QStringLiteral("700 MB"));
        sheet->setSelectedCategory(1);
        sheet->setSelectedLink(1);
        QCOMPARE(sheet->links()->rowCount(), 2);
        // Link 1 was selected among two dubbed links, but this category has only row 0, so
        // changing the category must reset the selection.
        sheet->setSelectedCategory(0);
        QCOMPARE(sheet->selectedLink(), 0);
        QSignalSpy confirmed(sheet.get(), &RoomQualitySheetState::confirmed);
        sheet->confirm();
        QCOMPARE(confirmed.size(), 1);
        // The link has no quality of its own, so 1080p is sent instead of the dash shown in the
        // list. The address goes out just as the server gave it.
        QCOMPARE(confirmed.at(0).at(0).toString(), QStringLiteral("1080p"));
        QCOMPARE(confirmed.at(0).at(1).toString(), QStringLiteral("c/low/stream.ts"));
        QVERIFY(sheet->confirming());
    }

    // A link with an empty address still counts as a link, so the sheet shows it; only confirming
    // finds that there is nothing to play. It then explains this in the snack bar and does not
    // enter the confirming state, so the user can choose again.
    void qualitySheetOfAnEpisodeWithoutLinks()
    {
        world->server().setFault(QStringLiteral("get_episode_links"), replaceData(R"({"links":[{"url":"","quality":"720p"}]})"));
        auto sheet = openSheet<RoomQualitySheetState>(7, 55);
        QCOMPARE(world->server().requestsFor(QStringLiteral("get_episode_links")).at(0).queryValue(QStringLiteral("episode_id")), QStringLiteral("55"));
        QVERIFY(sheet->hasLinks());
        QVERIFY(!sheet->hasSubtitle());
        sheet->confirm();
        QCOMPARE(sheet->snack()->text(), QStringLiteral(u"لینک پخش در دسترس نیست"));
        QVERIFY(!sheet->confirming());
    }
};

QTEST_MAIN(TestCreateRoomState)
#include "test_create_room_state.moc"
