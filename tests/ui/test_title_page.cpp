// The title page's state and QML against the dev server: the requests an unusable id does not
// make, a failed details request that keeps the row's record, the record drawn in the first
// frame, the saved flag with its ordered requests and the server's truth after a refusal, the
// countdown that follows the clock across a sleep, and the page's error state.
#include "features/title/presentation/title_page_state.h"
#include "title_rig.h"
#include "api_answers.h"
#include "ui_test_support.h"

#include "data/models/route_args.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// Fills in the id, title and poster and leaves the other fields at their defaults, so anything
// more a test sees on the page came from the server. The poster path follows the id: 1 gives
// /images/poster/1.jpg, the value failedDetailsKeepTheRecord compares with.
Movie rowRecord(qint64 id, const QString &title)
{
    Movie m;
    m.id = id;
    m.title = title;
    m.posterUrl = QStringLiteral("/images/poster/%1.jpg").arg(id);
    return m;
}

// Keeps the order of the log, so a test can compare the exact sequence of requests and not just
// whether one was made.
QStringList actionsOf(const QList<devserver::LoggedRequest> &log)
{
    QStringList out;
    for (const auto &r : log)
        out << r.action;
    return out;
}

} // namespace

// One dev server serves the whole class, while each test builds its own rig. Changes to the
// server's favorites therefore outlive the test that made them, and the tests that toggle a saved
// title put it back at their end.
class TestTitlePage : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;

    // The record is set before start(), since start() works on the title it was given. The context
    // scope ends on return, while the state lives on; callers declare the rig before the state so
    // that the rig is destroyed after it.
    std::unique_ptr<TitlePageState> open(TitleRig &rig, const Movie &movie)
    {
        const ScreenContextScope scope(rig.context());
        auto state = std::make_unique<TitlePageState>();
        state->setRouteMovie(QVariant::fromValue(movie));
        state->start();
        return state;
    }

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test functions, so none of them runs against a
    // server that is not listening.
    void initTestCase()
    {
        initUiTests();
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
    }
    // Runs before every test function and every data row. A failing QVERIFY leaves its test early,
    // so a fault still set at that point has to be cleared here or it would answer the next test's
    // requests. Favorites are not reset.
    void init()
    {
        fx->server().clearFaults();
        fx->server().clearRequestLog();
    }

    void unusableIdMakesNoTitleRequests_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-4);
    }
    void unusableIdMakesNoTitleRequests()
    {
        QFETCH(qint64, id);
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        // Drops whatever building the rig may have requested, so the log holds just what the page
        // asks for.
        fx->server().clearRequestLog();
        auto state = open(rig, rowRecord(id, QStringLiteral("بی‌شناسه")));
        // The spy is attached after start() has returned, so the signal has to arrive later
        // through the event loop. One emitted inside start() would be missed, and the wait would
        // run out after 10 seconds.
        QSignalSpy ready(state.get(), &TitlePageState::initialContentReady);
        QVERIFY(ready.wait(10000));
        const QStringList actions = actionsOf(fx->server().requestLog());
        // Absence is checked once the initial content is ready; checked earlier, it would pass
        // simply because nothing had been sent yet.
        for (const char *a : {"get_movie_details", "get_favorites", "get_movie_links"})
            QVERIFY2(!actions.contains(QLatin1String(a)), qPrintable(actions.join(u' ')));
        // The card still asks for its cast and comments.
        QVERIFY(actions.contains(QStringLiteral("get_movie_cast")));
        QVERIFY(!state->loading());
        QCOMPARE(state->title(), QStringLiteral("بی‌شناسه"));
    }

    void failedDetailsKeepTheRecord()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("خطای سرور");
        f.times = -1;
        fx->server().setFault(QStringLiteral("get_movie_details"), f);
        auto state = open(rig, rowRecord(1, QStringLiteral("از ردیف")));
        QSignalSpy done(state.get(), &TitlePageState::detailsFinished);
        QVERIFY(done.wait(10000));
        // The signal's first argument tells whether the details arrived: false after the error
        // answer here, true in detailsReplaceTheRecordAndPrefetchLinks.
        QCOMPARE(done.first().first().toBool(), false);
        QCOMPARE(state->title(), QStringLiteral("از ردیف"));
        QCOMPARE(state->posterUrl(), QStringLiteral("/images/poster/1.jpg"));
        QVERIFY(!state->loadingDetails());
    }

    void detailsReplaceTheRecordAndPrefetchLinks()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto state = open(rig, rowRecord(1, QStringLiteral("از ردیف")));
        QSignalSpy done(state.get(), &TitlePageState::detailsFinished);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), true);
        QCOMPARE(state->title(), QStringLiteral("Silent River"));
        // Title 1 is among the demo user's saved titles.
        QTRY_VERIFY(state->isSaved());
        // The saved flag, the links and the cast are polled because the details signal does not
        // promise that they have arrived too.
        QTRY_VERIFY(rig.links->contains(LinksCache::movieKey(1)));
        QTRY_VERIFY(!state->castLoading());
        QVERIFY(state->cast()->count() > 0);
        // Compared with what informationOf gives for the current record, so the expected count
        // follows the seeded title instead of being written down here.
        QCOMPARE(state->information()->count(), int(TitleInfo::informationOf(state->current()).size()));
    }

    void navigationFromThePage()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        auto state = open(rig, rowRecord(4, QStringLiteral("x")));
        // openActor() below takes an index into castIds(), which needs the cast to have arrived.
        QTRY_VERIFY(!state->castLoading());
        QVERIFY(!state->castIds().isEmpty());

        state->openEpisodes();
        QCOMPARE(rig.nav.routeStack(), QStringList{QStringLiteral("/watch")});
        QCOMPARE(rig.nav.routeStackArgs().last().value<Movie>().id, 4);

        state->openGenre(QStringLiteral("Drama"));
        const QVariantMap filter = rig.nav.routeStackArgs().last().toMap();
        QCOMPARE(filter.value(QStringLiteral("filterType")).toString(), QStringLiteral("genre"));
        // The genre is not passed on as it came: the filter value differs from "Drama" and equals
        // the Persian label.
        QVERIFY(filter.value(QStringLiteral("filterValue")).toString() != QLatin1String("Drama"));
        QCOMPARE(filter.value(QStringLiteral("persianLabel")), filter.value(QStringLiteral("filterValue")));

        state->openActor(0);
        QCOMPARE(rig.nav.routeStack().last(), QStringLiteral("/actor"));
        QCOMPARE(rig.nav.routeStackArgs().last().toLongLong(), state->castIds().first());
        const int depth = int(rig.nav.routeStack().size());
        // The size itself is the first index past the end, and -1 lies before the start. Both must
        // leave the route stack at the same depth.
        state->openActor(int(state->castIds().size())); // past the list: nothing
        state->openActor(-1);
        QCOMPARE(int(rig.nav.routeStack().size()), depth);
    }

    void savesGoInTapOrder()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto state = open(rig, rowRecord(3, QStringLiteral("x")));
        // The opening requests have to be finished before the log is cleared below; a late one
        // would land among the saves and break the exact comparison.
        QTRY_COMPARE(fx->server().requestCount(QStringLiteral("get_favorites")), 1);
        QTRY_VERIFY(!state->castLoading() && !state->commentsLoading());
        QVERIFY(!state->isSaved());
        // A slow first answer: the later taps must wait for it.
        devserver::Fault slow;
        slow.delayMs = 300;
        // One answer is delayed, the first add. The remove and the second add answer at normal
        // speed, so they would overtake it if they were not held back.
        slow.times = 1;
        fx->server().setFault(QStringLiteral("add_favorite"), slow);
        fx->server().clearRequestLog();
        QSignalSpy settled(state.get(), &TitlePageState::savesSettled);
        // From unsaved, three taps give saved, unsaved, saved. The flag is read before the event
        // loop runs again, so it has to change on the tap and not on the answer.
        state->toggleSave();
        state->toggleSave();
        state->toggleSave();
        QVERIFY(state->isSaved());
        // A single wait covers the three saves: the signal is expected once the queue is empty,
        // when the log already holds all three requests.
        QVERIFY(settled.wait(10000));
        QCOMPARE(actionsOf(fx->server().requestLog()),
                 (QStringList{"add_favorite", "remove_favorite", "add_favorite"}));
        QVERIFY(state->isSaved());
        QCOMPARE(rig.toast->message(), QStringLiteral("در ذخیره‌شده‌ها ثبت شد"));
        QVERIFY(fx->server().seed().isFavorite(fx->demoUserId(), 3));
        // Leave the server as it was.
        state->toggleSave();
        // Without this wait the state could be destroyed before the removal reached the server,
        // leaving title 3 saved for later tests.
        QVERIFY(settled.wait(10000));
    }

    void refusedSaveShowsTheServersTruth()
    {
        TitleRig rig(fx->origin(), fx->demoUserId(), fx->demoToken());
        auto state = open(rig, rowRecord(4, QStringLiteral("x")));
        QTRY_VERIFY(state->isSaved()); // title 4 is saved on the server
        devserver::Fault refuse;
        refuse.answer = devserver::Fault::Answer::ErrorEnvelope;
        refuse.message = QStringLiteral("نشد");
        refuse.times = 1;
        fx->server().setFault(QStringLiteral("remove_favorite"), refuse);
        fx->server().clearRequestLog();
        QSignalSpy settled(state.get(), &TitlePageState::savesSettled);
        state->toggleSave();
        // The flag drops at the tap, before the refusal is known.
        QVERIFY(!state->isSaved());
        QVERIFY(settled.wait(10000));
        QCOMPARE(rig.toast->message(), QStringLiteral("خطا در ذخیره — دوباره تلاش کنید"));
        // Read back rather than guessed: the flag shows what the server holds now.
        QCOMPARE(actionsOf(fx->server().requestLog()), (QStringList{"remove_favorite", "get_favorites"}));
        // The expected value is read from the seed, so the test does not assume whether the
        // refused request changed anything. Title 4 is then added again for the tests that follow.
        const bool held = fx->server().seed().isFavorite(fx->demoUserId(), 4);
        QCOMPARE(state->isSaved(), held);
        fx->server().seed().addFavorite(fx->demoUserId(), 4);
    }

    void saveWithoutUserAsksToSignIn()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        auto state = open(rig, rowRecord(3, QStringLiteral("x")));
        state->toggleSave();
        QVERIFY(!state->isSaved());
        QCOMPARE(rig.toast->message(), QStringLiteral("برای ذخیره ابتدا وارد حساب خود شوید"));
        // Covers both the start and the tap: without a user the saved list is not even requested.
        QCOMPARE(fx->server().requestCount(QStringLiteral("get_favorites")), 0);
    }

    // Traced from 20:00 with an airing at 20:30: 30:00 remain, then 29:59 after one second. The
    // ten-minute jump and one more tick make it 20:10:02, which leaves 19:58. A countdown that
    // subtracted a second per tick would show 29:58 there.
    void countdownFollowsTheClock()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        rig.clock.setNow(QDateTime(QDate(2024, 6, 3), QTime(20, 0), Qt::LocalTime).toMSecsSinceEpoch()); // a Monday
        Movie m = rowRecord(0, QStringLiteral("پخش"));
        m.isSeries = true;
        m.isAiring = true;
        m.airingDays = QStringList{QStringLiteral("دوشنبه")};
        m.airingTime = QStringLiteral("20:30");
        // No server: the rig's clock, links, navigation and user alone.
        ScreenContext noServer = rig.context();
        noServer.services = nullptr;
        noServer.clockObject = &rig.clock;
        const ScreenContextScope scope(noServer);
        TitlePageState state;
        state.setRouteMovie(QVariant::fromValue(m));
        state.start();
        QVERIFY(state.countdownVisible());
        QCOMPARE(state.countdownMinutes(), QStringLiteral("۳۰"));
        QCOMPARE(state.countdownSeconds(), QStringLiteral("۰۰"));
        rig.clock.advance(1000);
        QCOMPARE(state.countdownMinutes(), QStringLiteral("۲۹"));
        QCOMPARE(state.countdownSeconds(), QStringLiteral("۵۹"));
        // Ten minutes asleep without a tick: the next tick reads the time again.
        rig.clock.setNow(rig.clock.nowMs() + 10 * 60 * 1000);
        rig.clock.advance(1000);
        QCOMPARE(state.countdownMinutes(), QStringLiteral("۱۹"));
        QCOMPARE(state.countdownSeconds(), QStringLiteral("۵۸"));
        // Past the airing the units stay at zero.
        rig.clock.setNow(rig.clock.nowMs() + 3600 * 1000);
        rig.clock.advance(1000);
        // Joined, the units must give exactly seven zeros, so their widths count as well as their
        // values. A countdown that moved on to the next Monday would fail here.
        QCOMPARE(state.countdownDays() + state.countdownHours() + state.countdownMinutes() + state.countdownSeconds(),
                 QStringLiteral("۰۰۰۰۰۰۰"));
        // A movie on air shows no countdown.
        Movie film = m;
        // The film differs from the series in this one flag, so the hidden countdown can be put
        // down to it.
        film.isSeries = false;
        TitlePageState other;
        other.setRouteMovie(QVariant::fromValue(film));
        other.start();
        QVERIFY(!other.countdownVisible());
    }

    void pageDrawsTheRecordInItsFirstFrame()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        devserver::Fault slow;
        // The checks below do not retry, so with the answer held back for two seconds the title
        // they read is the row's own.
        slow.delayMs = 2000;
        slow.times = -1;
        fx->server().setFault(QStringLiteral("get_movie_details"), slow);
        ScreenContextScope scope(rig.context());
        QmlScreen screen(QStringLiteral("MovieDetailsPage"), {{QStringLiteral("movie"), QVariant::fromValue(rowRecord(1, QStringLiteral("از ردیف")))}});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *name = screen.find<QQuickItem>(QStringLiteral("titleName"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("از ردیف"));
        auto *skeleton = screen.find<QQuickItem>(QStringLiteral("titleSkeleton"));
        QVERIFY(skeleton && !skeleton->isVisible());
        fx->server().clearFaults();
    }

    void focusedCommentGlidesToTheEnd_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::newRow("opened at a comment") << true;
        QTest::newRow("opened plainly") << false;
    }
    void focusedCommentGlidesToTheEnd()
    {
        QFETCH(bool, focused);
        TitleRig rig(fx->origin(), std::nullopt);
        ScreenContextScope scope(rig.context());
        QVariantMap settings{{QStringLiteral("movie"), QVariant::fromValue(rowRecord(1, QStringLiteral("x")))}};
        // The plain case leaves the property out altogether instead of passing an empty id.
        if (focused)
            settings.insert(QStringLiteral("scrollToCommentId"), 5);
        QmlScreen screen(QStringLiteral("MovieDetailsPage"), settings, QSize(1280, 600));
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *state = screen.root()->property("pageState").value<TitlePageState *>();
        QSignalSpy ready(state, &TitlePageState::initialContentReady);
        QVERIFY(ready.wait(10000));
        auto *list = screen.find<QQuickItem>(QStringLiteral("titleList"));
        QObject *delay = findObject(screen.root(), QStringLiteral("commentFocusDelay"));
        QVERIFY(list && delay);
        if (focused) {
            // The delay must already be running when the content is ready. The glide is then seen
            // as contentY rising above 0, which needs a page taller than the 600 px window; where
            // comment 5 ends up is not checked.
            QVERIFY(delay->property("running").toBool());
            QTRY_VERIFY(list->property("contentY").toDouble() > 0);
        } else {
            QVERIFY(!delay->property("running").toBool());
            QCOMPARE(list->property("contentY").toDouble(), 0.0);
        }
    }

    // The movie property is missing here, unlike the id of 0 above, which still loads a cast. The
    // error state has to be visible without waiting, and the log must hold no request of any kind.
    void pageWithoutATitleShowsItsErrorState()
    {
        TitleRig rig(fx->origin(), std::nullopt);
        ScreenContextScope scope(rig.context());
        fx->server().clearRequestLog();
        QmlScreen screen(QStringLiteral("MovieDetailsPage"), {});
        QVERIFY2(screen.root(), qPrintable(screen.errors()));
        auto *error = screen.find<QQuickItem>(QStringLiteral("titleErrorState"));
        QVERIFY(error && error->isVisible());
        QVERIFY(fx->server().requestLog().isEmpty());
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it; without that the program does not link.
QTEST_MAIN(TestTitlePage)
#include "test_title_page.moc"
