// The title player's state with the fake engine: the resume wiring, engine
// error rules, the save schedule and its order (dev server log and stores), leaving, the
// window close with a hanging save, minimising, and offline playback rules.
#include "data/api/api_service.h"
#include "data/download/download_database.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "features/player/presentation/player_screen_state.h"
#include "platform/keep_awake.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_lifecycle.h"
#include "presentation/shell/screen_context.h"
#include "presentation/shell/window_close_guard.h"
#include "services/app_services.h"
#include "services/app_stores.h"
#include "services/change_channels.h"
#include "canned_http_server.h"
#include "fake_clock.h"
#include "services_rig.h"
#include "fake_media_engine.h"
#include "ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace nivra::test;

namespace {

// The online checks accept this https address. Tests compare it with the engine's call log as a
// whole, so its query string must reach open unchanged.
const QString kUrl = QStringLiteral("https://cdn.example.com/v/title.mp4?k=1");
// Seek calls of the fake engine (not the "force-seekable" property).
const QRegularExpression kSeekCall(QStringLiteral("^seek "));

// One player with its own services: a fake clock, a fake engine, in-memory preferences and
// the given server.
class Rig : public nivra::test::ServicesRig
{
public:
    using ServicesRig::ServicesRig;

    // What the players made while it is in place (a ScreenContextScope) work with.
    ScreenContext context()
    {
        // Starts from the rig's services and then replaces the parts a test controls. Guard and
        // lifecycle are copied as they are now, so a test has to set them before it calls open().
        ScreenContext ctx = ScreenContext::fromServices(services.get());
        ctx.navigationObject = &nav;
        ctx.keepAwake = &lock;
        // Looked up at the time of each call rather than copied, so a later setUser() is seen by a
        // player that already exists.
        ctx.currentUserId = [this] { return m_user; };
        ctx.closeGuard = guard;
        ctx.lifecycle = lifecycle;
        // Runs when a player asks for its engine, and reads openDuration then, so a test changes
        // that field before opening. The rig keeps only a watching pointer and never deletes the
        // engine.
        ctx.createEngine = [this] {
            auto *e = new FakeMediaEngine;
            e->openDuration = openDuration;
            engine = e;
            return e;
        };
        return ctx;
    }

    // Follows the app's order: the route is on the stack first, then the player is built inside
    // its context, then it is started. The pushed route is what leave() later pops. The returned
    // pointer is borrowed from state and ends with it.
    PlayerScreenState *open(const QVariant &argument)
    {
        nav.push(QStringLiteral("/player"), argument);
        make(context());
        state->start(PlayerScreenState::fromRouteArgument(argument));
        return state.get();
    }

    // Moves fake time forward in small steps, letting queued work run between them.
    void advance(qint64 ms, qint64 step = 50)
    {
        // The last step is shortened so the total is exact: advance(120) moves 50, 50 and 20 ms.
        // Events run after each step, so a timer started by queued work begins at about the right
        // fake time instead of after the whole jump.
        for (qint64 done = 0; done < ms; done += step) {
            clock.advance(std::min(step, ms - done));
            QCoreApplication::processEvents();
        }
    }

    // Runs the event loop (real network answers) and fake time until `cond` holds.
    template<typename F>
    bool until(F cond, int rounds = 400)
    {
        // Each round gives the network 5 ms of real time and the timers 50 ms of fake time, so 400
        // rounds cover 20 s of fake time. The condition is tested first: if it already holds, the
        // clock doesn't move, which keeps the exact timings that follow valid.
        for (int i = 0; i < rounds; ++i) {
            if (cond())
                return true;
            QTest::qWait(5);
            advance(50);
        }
        return cond();
    }

    void setUser(std::optional<qint64> user) { m_user = user; }
    AppStores *stores() const { return services->stores(); }

    NavigationProvider nav;
    NullKeepAwake lock;
    // Becomes null by itself when the player's engine is deleted, which is how a test sees that
    // the engine has gone.
    QPointer<FakeMediaEngine> engine;
    // Milliseconds the fake engine reports as the title's length. It is where the 180 seconds in
    // the expected saves come from.
    qint64 openDuration = 180000;
    // This and lifecycle are borrowed. They stay null unless a test sets its own object before
    // open().
    WindowCloseGuard *guard = nullptr;
    AppLifecycle *lifecycle = nullptr;
    // Declared last, so it is the first of these members to be destroyed: the player still finds
    // nav, lock and the engine pointer alive while it closes.
    std::unique_ptr<PlayerScreenState> state;

    // A player that reads `ctx` as its screen context.
    void make(const ScreenContext &ctx)
    {
        // The context is in place only while the constructor runs, so a player has to take what it
        // needs from it there. Tests that change the context call this directly, because open()
        // builds a fresh one.
        const ScreenContextScope scope(ctx);
        state = std::make_unique<PlayerScreenState>();
    }
};

Movie movie(qint64 id, const QString &url, bool series = false)
{
    Movie m;
    m.id = id;
    m.title = QStringLiteral("عنوان %1").arg(id);
    m.videoUrl = url;
    m.isSeries = series;
    m.backdropUrl = QStringLiteral("https://img.example.com/b/%1.jpg").arg(id);
    return m;
}

QVariantMap route(const Movie &m, const QVariantMap &extra = {})
{
    // The movie replaces any "movie" entry in `extra`, while the link flag is filled in only if
    // the caller left it out. Tests that need a route without the flag build their own map.
    QVariantMap map = extra;
    map.insert(QStringLiteral("movie"), QVariant::fromValue(m));
    if (!map.contains(QStringLiteral("user_selected_link")))
        map.insert(QStringLiteral("user_selected_link"), true);
    return map;
}

QByteArray envelope(const QByteArray &data)
{
    // The data is pasted in as it stands, so it has to be JSON text already, such as "{}" or
    // "null".
    return "{\"status\":\"success\",\"message\":\"\",\"data\":" + data + "}";
}

QStringList saveLog(DevServerFixture &fx)
{
    // One "position/duration" entry for each save the server received, in whole seconds as sent in
    // the form: a save at 2900 ms of a 180000 ms title reads "2/180".
    QStringList out;
    for (const auto &r : fx.server().requestsFor(QStringLiteral("save_watch_status")))
        out << r.formValue(QStringLiteral("position")) + QLatin1Char('/') + r.formValue(QStringLiteral("duration"));
    return out;
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data fills the table for the slot
// it is named after, which then runs once for each row. The class has no fields, so what a test
// needs is built inside it and nothing carries over through the object.
class TestPlayerScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { initUiTests(); }

    void withoutAMovieNothingOpens()
    {
        // The test starts no server at this origin, so what it checks must not depend on an
        // answer.
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 1);
        // An episode id alone doesn't make a route playable. The screen has to report the missing
        // movie and stop loading, although the engine has already been created.
        PlayerScreenState *s = rig.open(QVariantMap{{QStringLiteral("episode_id"), 3}});
        QVERIFY(s->movieMissing());
        QVERIFY(!s->session()->isLoading());
        QVERIFY(rig.engine->calls().filter(QStringLiteral("open")).isEmpty());
    }

    // ---- resume ----

    void resumeDecision_data()
    {
        // The first row sends the position as text, "6", and expects 6000 ms. The test of the
        // resume buttons sends a plain number, so both forms have to be read.
        QTest::addColumn<QByteArray>("status");   // the answer's data
        QTest::addColumn<int>("episode");         // 0: a movie
        QTest::addColumn<int>("local");           // local record in seconds, -1: none
        QTest::addColumn<int>("routeStartMs");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("offerMs");         // -1: plays from the start
        QTest::addColumn<bool>("serverAsked");

        // The decision itself is a table in the rules' test; these check that the screen reads
        // the local record, asks the server only when needed, and opens, seeks and plays by it.
        QTest::newRow("offer from the server") << QByteArray("{\"position\":\"6\",\"is_completed\":0}") << 0 << -1 << 0 << true << 6000 << true;
        // The server would say 120 s, so an offer of 300000 ms can only come from the local record
        // of 300 s.
        QTest::newRow("offer from the local record") << QByteArray("{\"position\":120}") << 0 << 300 << 0 << true << 300000 << false;
        // The server's answer is about episode 13 while the route opens episode 12. The route's
        // own start position is enough, so 200000 ms is offered without a request.
        QTest::newRow("episode: offer from the route") << QByteArray("{\"position\":500,\"episode_id\":13}") << 12 << -1 << 200000 << true << 200000 << false;
        // The server is asked and has nothing, so playback starts with no dialog and no seek.
        QTest::newRow("no history") << QByteArray("null") << 0 << -1 << 0 << true << -1 << true;
        // The server holds 90 s, but without a user there is nobody to ask about, so the title
        // plays from the start.
        QTest::newRow("signed out") << QByteArray("{\"position\":90}") << 0 << -1 << 0 << false << -1 << false;
    }

    void resumeDecision()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, episode);
        QFETCH(int, local);
        QFETCH(int, routeStartMs);
        QFETCH(bool, signedIn);
        QFETCH(int, offerMs);
        QFETCH(bool, serverAsked);

        CannedHttpServer server;
        // The status is captured by value because the handler runs later, while the event loop
        // turns. Other requests succeed with an empty object, so only the resume answer differs
        // between rows.
        server.setHandler([status](const CannedHttpServer::Request &r) {
            if (r.url().query().contains(QStringLiteral("action=get_watch_status")))
                return CannedHttpServer::json(envelope(status));
            return CannedHttpServer::json(envelope("{}"));
        });
        // Being signed in is decided by the user id here: the signed-out row still carries a
        // token.
        const std::optional<qint64> user = signedIn ? std::optional<qint64>(5) : std::nullopt;
        Rig rig(server.origin(), user, QStringLiteral("tok"));
        const std::optional<qint64> ep = episode ? std::optional<qint64>(episode) : std::nullopt;
        // The record is stored before the screen opens, under the same user, title and episode the
        // player will look up; -1 leaves the store without one.
        if (local >= 0) {
            rig.stores()->positions()->init(5);
            rig.stores()->positions()->record(5, 30, ep, local, 3600);
        }
        QVariantMap extra;
        // Zero stands for "not given" in the table, so the key is left out of the route instead of
        // being sent as 0.
        if (episode)
            extra.insert(QStringLiteral("episode_id"), episode);
        if (routeStartMs)
            extra.insert(QStringLiteral("start_position"), routeStartMs);
        PlayerScreenState *s = rig.open(route(movie(30, kUrl, episode != 0), extra));

        // Opening settles in one of two ways: the dialog waits for a choice, or playback has begun
        // and the save schedule runs. Waiting for either lets one body serve all rows.
        QVERIFY(rig.until([&] { return s->showResumeDialog() || s->autoSaveRunning(); }));
        const bool asked = std::any_of(server.requests().cbegin(), server.requests().cend(), [](const auto &r) {
            return r.url().query().contains(QStringLiteral("action=get_watch_status"));
        });
        // The request check runs after the screen has settled, so a "not asked" row can't pass
        // just because it was looked at too early.
        QCOMPARE(asked, serverAsked);
        // The stream is always opened paused first.
        QCOMPARE(rig.engine->calls().filter(QStringLiteral("open ")).value(0), QStringLiteral("open %1 paused").arg(kUrl));
        // Without an offer, the paused stream is simply set playing: there is no seek to 0, as it
        // is already there.
        if (offerMs < 0) {
            QVERIFY(!s->showResumeDialog());
            QVERIFY(rig.engine->isPlaying());
            QVERIFY(!s->session()->isLoading());
            QVERIFY(rig.engine->calls().filter(kSeekCall).isEmpty());
        } else {
            // With an offer, the engine already stands at the offered position behind the dialog
            // but stays paused. The save schedule waits too, so nothing is saved on a timer before
            // the viewer chooses.
            QCOMPARE(s->resumePosition(), qint64(offerMs));
            QVERIFY(!rig.engine->isPlaying());
            QCOMPARE(rig.engine->position(), qint64(offerMs));
            QVERIFY(!s->autoSaveRunning());
            QVERIFY(!s->session()->isLoading());
        }
    }

    void resumeTextAndButtons()
    {
        CannedHttpServer server;
        // 3725 s is 1 hour, 2 minutes and 5 seconds, which the dialog shows in Persian digits.
        // Because the route names an episode, its text speaks of the episode.
        server.setReply(CannedHttpServer::json(envelope("{\"position\":3725,\"episode_id\":2}")));
        Rig rig(server.origin(), 5, QStringLiteral("tok"));
        PlayerScreenState *s = rig.open(route(movie(30, kUrl, true), {{QStringLiteral("episode_id"), 2}}));
        QVERIFY(rig.until([&] { return s->showResumeDialog(); }));
        QCOMPARE(s->resumeText(), QStringLiteral("تا دقیقه ۱:۰۲:۰۵ این قسمت رو دیدی"));

        // "ادامه": plays from the resume point and starts the save schedule.
        rig.engine->seekOffset = 7000; // a stream that lands far from the target once
        // The first seek after this lands 7 s away from the target. Playback and the save schedule
        // must start all the same rather than wait for an exact position.
        s->resumeContinue();
        QVERIFY(!s->showResumeDialog());
        QVERIFY(rig.until([&] { return s->autoSaveRunning(); }));
        QVERIFY(rig.engine->isPlaying());
        // The log isn't cleared before the button, so this shows that the resume point was sought,
        // not at which moment.
        QVERIFY(rig.engine->calls().contains(QStringLiteral("seek 3725000")));

        // "از اول" on a second screen.
        Rig other(server.origin(), 5, QStringLiteral("tok"));
        // A plain movie this time. The answer still carries an episode id, and the dialog is
        // expected nevertheless.
        PlayerScreenState *t = other.open(route(movie(31, kUrl)));
        QVERIFY(other.until([&] { return t->showResumeDialog(); }));
        t->resumeFromStart();
        QVERIFY(other.until([&] { return t->autoSaveRunning(); }));
        // The engine was already moved to the resume point for the dialog, so starting over needs
        // a real seek back to 0, and it has to be the last one.
        QCOMPARE(other.engine->calls().filter(kSeekCall).constLast(), QStringLiteral("seek 0"));
        QVERIFY(other.engine->isPlaying());
        QCOMPARE(other.engine->position(), 0);
    }

    // ---- engine errors ----

    void transientErrorsAreWaitedOut()
    {
        // Signed out and without a server there is no resume question, so the title starts playing
        // by itself.
        Rig rig(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
        PlayerScreenState *s = rig.open(route(movie(30, kUrl)));
        QVERIFY(rig.until([&] { return rig.engine && rig.engine->isPlaying(); }));

        // Five in a row are waited out; the sixth without progress shows the panel 2 s later.
        for (int i = 0; i < 5; ++i)
            rig.engine->emitError(QStringLiteral("ffmpeg: tcp: Connection reset by peer"));
        // 2500 ms is chosen between two limits: longer than the 2 s panel delay, so a panel owed
        // to the first five errors would be up by now, and shorter than the 3 s of quiet that
        // would reset the count before the sixth.
        rig.advance(2500);
        QVERIFY(!s->session()->hasError());
        rig.engine->emitError(QStringLiteral("stream: HTTP error 403 Forbidden"));
        // 1950 ms stays just under the 2 s delay and the next 100 ms go past it, so the panel has
        // to appear in that short gap. It shows the sixth error's text, not that of the earlier
        // ones.
        rig.advance(1950);
        QVERIFY(!s->session()->hasError());
        rig.advance(100);
        QVERIFY(s->session()->hasError());
        QCOMPARE(s->session()->errorMessage(), QStringLiteral("stream: HTTP error 403 Forbidden"));

        // Progress between errors keeps the panel away.
        Rig again(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
        PlayerScreenState *t = again.open(route(movie(30, kUrl)));
        QVERIFY(again.until([&] { return again.engine && again.engine->isPlaying(); }));
        // Twelve errors are well past the limit of five, but the position moves on after each one
        // (1000, 1500, up to 6500 ms), which sets the count back to 0 every time.
        for (int i = 0; i < 12; ++i) {
            again.engine->emitError(QStringLiteral("demux: network read timeout"));
            again.engine->emitPosition(1000 + i * 500);
            QCOMPARE(t->session()->errorRetryCount(), 0);
        }
        // A quiet stretch of 3 s forgives the errors seen so far.
        for (int i = 0; i < 4; ++i)
            again.engine->emitError(QStringLiteral("cache: buffer underrun"));
        QCOMPARE(t->session()->errorRetryCount(), 4);
        // Four errors are below the limit, so no panel is due. After exactly 3 s without another
        // error the count is 0 again.
        again.advance(3000);
        QCOMPARE(t->session()->errorRetryCount(), 0);
        // Waits past the panel delay once more, to show that the forgiven errors left no panel on
        // its way.
        again.advance(3000);
        QVERIFY(!t->session()->hasError());
    }

    void otherErrorsShowThePanel_data()
    {
        QTest::addColumn<qint64>("lastPosition");
        QTest::addColumn<QString>("retrySeek"); // the seek of the retry, empty: none
        // At 10900 ms the retry starts over without a seek, and at 11000 ms it seeks, so the limit
        // lies between these two rows.
        QTest::newRow("near the start") << qint64(10900) << QString();
        // A retry goes back 3 s before the last known position: 11000 - 3000 = 8000.
        QTest::newRow("11 s") << qint64(11000) << QStringLiteral("seek 8000");
        // The same 3 s further on: 95400 - 3000 = 92400.
        QTest::newRow("later") << qint64(95400) << QStringLiteral("seek 92400");
    }

    void otherErrorsShowThePanel()
    {
        QFETCH(qint64, lastPosition);
        QFETCH(QString, retrySeek);
        Rig rig(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
        PlayerScreenState *s = rig.open(route(movie(30, kUrl)));
        QVERIFY(rig.until([&] { return rig.engine && rig.engine->isPlaying(); }));
        // The position has to be reported before the error, since the retry works out its starting
        // point from the last one seen.
        rig.engine->emitPosition(lastPosition);
        rig.engine->emitError(QStringLiteral("could not load the media: HTTP 404 Not Found"));
        // This error isn't one of those waited out, so a single one is enough. The panel still
        // takes 2 s: hidden at 1950 ms, shown at exactly 2000 ms.
        rig.advance(1950);
        QVERIFY(!s->session()->hasError());
        rig.advance(50);
        QVERIFY(s->session()->hasError());
        QCOMPARE(s->session()->errorMessage(), QStringLiteral("could not load the media: HTTP 404 Not Found"));
        // The engine was not stopped by the error.
        QVERIFY(rig.engine->calls().filter(QStringLiteral("stop")).size() == 1);

        // The log already holds a stop from before the error. Clearing it makes the stop and open
        // found below the retry's own.
        rig.engine->clearCalls();
        s->retry();
        QVERIFY(!s->session()->hasError());
        QVERIFY(rig.until([&] { return rig.engine->isPlaying(); }));
        const QStringList calls = rig.engine->calls();
        QVERIFY(calls.contains(QStringLiteral("stop")));
        // A retry from the start opens the stream playing. One that has to seek opens it paused,
        // and it is playing by the time the wait above ends.
        QCOMPARE(calls.filter(QStringLiteral("open ")).value(0),
                 QStringLiteral("open %1 %2").arg(kUrl, retrySeek.isEmpty() ? QStringLiteral("playing") : QStringLiteral("paused")));
        if (retrySeek.isEmpty())
            QVERIFY(calls.filter(kSeekCall).isEmpty());
        else
            QCOMPARE(calls.filter(kSeekCall), QStringList{retrySeek});
        // The error must not leave the save schedule off: after a retry it runs again.
        QVERIFY(s->autoSaveRunning());
        QVERIFY(!s->session()->isLoading());
    }

    void aFailedOpenShowsThePanel()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
        // The engine factory is swapped before the player is built, as the player takes the
        // factory from its context. No route is pushed, because this test never leaves the screen.
        ScreenContext ctx = rig.context();
        ctx.createEngine = [&rig] {
            auto *e = new FakeMediaEngine;
            // The engine's own text names an address with a token in its query. The panel has to
            // show its own prefix and leave the token out.
            e->openError = QStringLiteral("loading failed for http://cdn/x.mp4?token=secret");
            rig.engine = e;
            return e;
        };
        rig.make(ctx);
        rig.state->start(PlayerScreenState::fromRouteArgument(route(movie(30, kUrl))));
        QVERIFY(rig.until([&] { return rig.state->session()->hasError(); }));
        QVERIFY(rig.state->session()->errorMessage().startsWith(QStringLiteral("خطا در بارگذاری ویدیو: ")));
        QVERIFY(!rig.state->session()->errorMessage().contains(QStringLiteral("secret")));
        QVERIFY(!rig.state->session()->isLoading());
    }

    void onlyStreamsAreOpenedOnline_data()
    {
        QTest::addColumn<QString>("url");
        // A bare path and a file URL are fine for an offline title, but here the route doesn't say
        // offline, so they are refused.
        QTest::newRow("local path") << QStringLiteral("/etc/hosts");
        QTest::newRow("file url") << QStringLiteral("file:///etc/hosts");
        QTest::newRow("mpv protocol") << QStringLiteral("av://lavfi:testsrc");
        // The accepted address is embedded in this one, so finding https somewhere in the text
        // must not be enough: the scheme at the front counts.
        QTest::newRow("edl") << QStringLiteral("edl://%1").arg(kUrl);
    }

    void onlyStreamsAreOpenedOnline()
    {
        QFETCH(QString, url);
        Rig rig(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
        PlayerScreenState *s = rig.open(route(movie(30, url)));
        QVERIFY(rig.until([&] { return s->session()->hasError(); }));
        // The refusal comes before the engine is asked: its log has no open call at all.
        QVERIFY(rig.engine->calls().filter(QStringLiteral("open ")).isEmpty());
        QCOMPARE(s->session()->errorMessage(), QStringLiteral("خطا در بارگذاری ویدیو: نشانی پخش پذیرفته نیست."));
    }

    // ---- saving ----

    void saveScheduleAndOrder()
    {
        DevServerFixture fx;
        const QString token = fx.demoToken();
        const qint64 user = fx.demoUserId();
        Rig rig(fx.origin(), user, token);
        // The query is part of the address and has to come back unchanged from the link preference
        // store further down.
        const QString url = fx.mediaUrl(QStringLiteral("feature.mp4?v=a"));
        // Title 2 has no watch state: playback starts at once.
        PlayerScreenState *s = rig.open(route(movie(2, url), {{QStringLiteral("quality"), QStringLiteral("720p")}}));
        QVERIFY(rig.until([&] { return s->autoSaveRunning(); }, 100));
        // One question is enough for the whole start. The keep-awake lock is held as soon as
        // playback runs.
        QCOMPARE(fx.server().requestCount(QStringLiteral("get_watch_status")), 1);
        QVERIFY(rig.lock.isHeld());

        // 3 s after the start, then every 10 s from the start.
        rig.engine->emitPosition(2900);
        // 2950 + 50 ms makes exactly 3 s. The position of 2900 ms is cut down to 2 whole seconds,
        // not rounded to 3.
        rig.advance(2950);
        QCOMPARE(saveLog(fx).size(), 0);
        rig.advance(50);
        QTRY_COMPARE(saveLog(fx), QStringList{QStringLiteral("2/180")});
        rig.engine->emitPosition(9800);
        // 3 s have passed, so 7 s more reach the 10 s mark. The second save is counted from the
        // start, not from the first save, which would put it at 13 s. 9800 ms becomes 9.
        rig.advance(7000);
        QTRY_COMPARE(saveLog(fx).size(), 2);
        QCOMPARE(saveLog(fx).last(), QStringLiteral("9/180"));
        rig.engine->emitPosition(19500);
        rig.advance(10000);
        QTRY_COMPARE(saveLog(fx).size(), 3);
        const auto third = fx.server().requestsFor(QStringLiteral("save_watch_status")).last();
        // The names are compared in order. A movie's save has no episode field, and the quality is
        // the one given in the route.
        QCOMPARE(third.formNames(), (QStringList{QStringLiteral("user_id"), QStringLiteral("movie_id"), QStringLiteral("position"),
                                                 QStringLiteral("duration"), QStringLiteral("quality")}));
        QCOMPARE(third.formValue(QStringLiteral("quality")), QStringLiteral("720p"));
        QCOMPARE(third.formValue(QStringLiteral("movie_id")), QStringLiteral("2"));

        // The stores follow every successful save.
        rig.stores()->linkPreference()->init(user);
        // Waits, because the server logs a request before the player has handled the answer, and
        // the preference is written only after a successful save.
        QTRY_COMPARE(rig.stores()->linkPreference()->get(user, 2, std::nullopt), std::optional<QString>(url));
        QCOMPARE(rig.stores()->positions()->get(user, 2, std::nullopt), (std::optional<LocalPositionRecord>(LocalPositionRecord{19, 180})));
        rig.stores()->watchTracker()->init(user);
        QVERIFY(rig.stores()->watchTracker()->get(user, 2, std::nullopt));

        // Hidden saves once; paused saves and the next return redraws the video once.
        rig.engine->emitPosition(21000);
        // Positions are set before each state change so that the saved number tells which event
        // caused the save: 21 s can only be this one.
        s->onLifecycle(AppLifecycle::State::Hidden);
        QTRY_COMPARE(saveLog(fx).size(), 4);
        QCOMPARE(saveLog(fx).last(), QStringLiteral("21/180"));
        s->onLifecycle(AppLifecycle::State::Inactive);
        rig.engine->clearCalls();
        // Coming back from Hidden or Inactive must not touch the engine. Only a return from Paused
        // redraws.
        s->onLifecycle(AppLifecycle::State::Resumed);
        QVERIFY(rig.engine->calls().isEmpty());
        s->onLifecycle(AppLifecycle::State::Paused);
        QTRY_COMPARE(saveLog(fx).size(), 5);
        s->onLifecycle(AppLifecycle::State::Resumed);
        // The redraw is a short pause followed by play, so it needs a little fake time to finish.
        rig.advance(300);
        QCOMPARE(rig.engine->calls().mid(0, 2), (QStringList{QStringLiteral("pause"), QStringLiteral("play")}));
        // The redraw is used up by the first return: the log still holds just the two calls.
        s->onLifecycle(AppLifecycle::State::Resumed);
        rig.advance(300);
        QCOMPARE(rig.engine->calls().size(), 2);

        // The end saves the whole duration, even when the last position came earlier.
        rig.engine->emitPosition(170000);
        rig.engine->emitCompleted();
        QTRY_COMPARE(saveLog(fx).size(), 6);
        QCOMPARE(saveLog(fx).last(), QStringLiteral("180/180"));

        // Back: pause, save, pop the route.
        rig.engine->emitPosition(50000);
        rig.engine->clearCalls();
        // The spy is attached before leave(), which emits the signal before it returns, so the
        // count can be checked without waiting.
        QSignalSpy left(s, &PlayerScreenState::leaveRequested);
        s->leave();
        QCOMPARE(left.count(), 1);
        QCOMPARE(rig.engine->calls().value(0), QStringLiteral("pause"));
        // open() pushed a single route, so an empty stack means leave() popped that one and
        // nothing else.
        QCOMPARE(rig.nav.depth(), 0);
        QTRY_COMPARE(saveLog(fx).size(), 7);
        QCOMPARE(saveLog(fx).last(), QStringLiteral("50/180"));

        // Closing the screen saves once more and closes the engine 450 ms later.
        QPointer<FakeMediaEngine> engine = rig.engine;
        // Destroying the player doesn't take the engine with it at once: the engine is still there
        // right after, and gone once 500 ms have carried the clock past the 450 ms delay. The lock
        // is released straight away.
        rig.state.reset();
        QTRY_COMPARE(saveLog(fx).size(), 8);
        QVERIFY(!rig.lock.isHeld());
        QVERIFY(engine);
        rig.advance(500);
        QVERIFY(!engine);
        // The count of open players is shared by the whole program, so it has to be back at 0 for
        // the tests that follow.
        QCOMPARE(PlayerScreenState::openPlayers(), 0);
    }

    void closingEarlyOrAtTheStart()
    {
        DevServerFixture fx;
        Rig rig(fx.origin(), fx.demoUserId(), fx.demoToken());
        // Closed 2 s after the start: no timer save, the final save writes the position.
        PlayerScreenState *s = rig.open(route(movie(2, fx.mediaUrl(QStringLiteral("feature.mp4")))));
        QVERIFY(rig.until([&] { return s->autoSaveRunning(); }, 100));
        rig.engine->emitPosition(2000);
        // Stops 1 s before the first timed save is due, so the only entry in the log has to come
        // from closing.
        rig.advance(2000);
        rig.state.reset();
        QTRY_COMPARE(saveLog(fx), QStringList{QStringLiteral("2/180")});
        QCOMPARE(rig.stores()->positions()->get(fx.demoUserId(), 2, std::nullopt)->pos, 2);
        // Carries the clock past the delay after which a closed player's engine goes away.
        rig.advance(500);

        // Paused at the start with nothing known: nothing is written.
        Rig idle(fx.origin(), fx.demoUserId(), fx.demoToken());
        // A length of 0 means the engine knows nothing yet. It has to be set before open(),
        // because the engine copies it when it is created.
        idle.openDuration = 0;
        idle.open(route(movie(3, fx.mediaUrl(QStringLiteral("feature.mp4")))));
        // Closed without a single turn of the event loop, so neither position nor duration was
        // ever reported.
        idle.state.reset();
        // A last save keeps the position on this computer before it asks the server.
        QVERIFY(!idle.stores()->positions()->get(fx.demoUserId(), 3, std::nullopt));
        // A save of another title through the same client comes after any save sent before it.
        QVERIFY(await(idle.services->api()->saveWatchStatus(fx.demoUserId(), 5, 1, 2, std::nullopt, QStringLiteral("480p"))));
        // Both players report to the same server. A save sent by the idle one would stand between
        // these two entries.
        QCOMPARE(saveLog(fx), (QStringList{QStringLiteral("2/180"), QStringLiteral("1/2")}));
    }

    void episodeChangeSavesFirst()
    {
        DevServerFixture fx;
        const qint64 user = fx.demoUserId();
        Rig rig(fx.origin(), user, fx.demoToken());
        const QJsonObject episodes = await(rig.services->api()->getMovieEpisodes(4));
        QList<qint64> ids;
        // Takes the episode ids from the server instead of fixing them here. Seasons with nested
        // episodes are tried first.
        for (const QJsonValue &season : episodes.value(QStringLiteral("seasons")).toArray()) {
            for (const QJsonValue &e : season.toObject().value(QStringLiteral("episodes")).toArray())
                ids << e.toObject().value(QStringLiteral("id")).toInteger();
        }
        if (ids.size() < 2) {
            // The answer's shape: a flat list of episodes.
            ids.clear();
            // The list was emptied before this, so a single id found in the nested form isn't
            // counted twice.
            for (const QJsonValue &e : episodes.value(QStringLiteral("episodes")).toArray())
                ids << e.toObject().value(QStringLiteral("id")).toInteger();
        }
        QVERIFY2(ids.size() >= 2, "series 4 has episodes");

        // The movie has no address and the route has no chosen link, so the player must fetch the
        // episode's link itself; the address checked below shows that it did.
        PlayerScreenState *s = rig.open(QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(movie(4, QString(), true))},
                                                    {QStringLiteral("episode_id"), ids.at(0)}});
        QVERIFY2(rig.until([&] { return s->autoSaveRunning() || s->showResumeDialog(); }, 200),
                 qPrintable(s->session()->errorMessage() + QLatin1Char(' ') + s->movie().videoUrl));
        QVERIFY(!s->movie().videoUrl.isEmpty());
        // Whether the dialog comes up depends on what the server holds for this episode. Either
        // way, playback goes on from here.
        if (s->showResumeDialog())
            s->resumeFromStart();
        rig.engine->emitPosition(12000);
        // Opening the first episode asked for links as well. Unless the log is cleared, that older
        // request would come first and spoil the order checked below.
        fx.server().clearRequestLog();

        // The new episode id is in place when this finishes, but its link request may still be on
        // the way, hence the wait after it.
        await(s->goToEpisode({{QStringLiteral("episode_id"), ids.at(1)}, {QStringLiteral("season_number"), 1}, {QStringLiteral("episode_number"), 2}}));
        QCOMPARE(s->episodeId(), std::optional<qint64>(ids.at(1)));
        QVERIFY(rig.until([&] { return fx.server().requestCount(QStringLiteral("get_episode_links")) > 0; }, 200));
        // Saves are tagged with their episode, as in "save_watch_status:12", so a save for the new
        // episode can't be taken for the one expected of the old.
        QStringList order;
        for (const auto &r : fx.server().requestLog()) {
            if (!r.action.isEmpty())
                order << r.action + (r.action == QLatin1String("save_watch_status") ? QLatin1Char(':') + r.formValue(QStringLiteral("episode_id")) : QString());
        }
        // The progress of the episode left is saved before the next one is asked for.
        const qsizetype saved = order.indexOf(QStringLiteral("save_watch_status:%1").arg(ids.at(0)));
        // A missing save gives index -1, which would pass the "comes before" check below, so its
        // presence is checked first.
        QVERIFY2(saved >= 0, qPrintable(order.join(u' ')));
        QVERIFY2(saved < order.indexOf(QStringLiteral("get_episode_links")), qPrintable(order.join(u' ')));
        // The 12 s reached in the old episode must not carry over to the new one.
        QCOMPARE(s->session()->position(), 0);
    }

    void coveredByAnotherRoute()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), std::nullopt);
        PlayerScreenState *s = rig.open(route(movie(30, kUrl)));
        QVERIFY(rig.until([&] { return rig.engine->isPlaying(); }));
        // Another page on top pauses the video. Going back leaves it paused: playing on is left to
        // the viewer.
        rig.nav.push(QStringLiteral("/movie"), {});
        QVERIFY(!rig.engine->isPlaying());
        rig.nav.pop();
        QVERIFY(!rig.engine->isPlaying());
        Q_UNUSED(s)
    }

    // ---- closing the window ----

    void windowCloseWaitsForTheSave_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("server answers") << false;
        QTest::newRow("server hangs") << true;
    }

    void windowCloseWaitsForTheSave()
    {
        QFETCH(bool, stall);
        // Owned here so the server can go before the player's services (a stalled request then
        // ends instead of outliving them).
        auto server = std::make_unique<DevServerFixture>();
        DevServerFixture &fx = *server;
        const qint64 user = fx.demoUserId();
        Rig rig(fx.origin(), user, fx.demoToken());
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        // The guard runs on the rig's fake clock, so its 5 s limit can be reached without waiting
        // for real.
        WindowCloseGuard guard(&window, &rig.clock);
        // Has to come before open(), because the context copies this pointer for the player.
        rig.guard = &guard;
        PlayerScreenState *s = rig.open(route(movie(2, fx.mediaUrl(QStringLiteral("feature.mp4")))));
        QVERIFY(rig.until([&] { return s->autoSaveRunning(); }, 100));
        rig.engine->emitPosition(30000);
        if (stall) {
            // Only the save hangs, and only from now on, so opening the title above went through
            // normally.
            devserver::Fault f;
            f.stall = true;
            fx.server().setFault(QStringLiteral("save_watch_status"), f);
        }

        QSignalSpy released(&guard, &WindowCloseGuard::closeReleased);
        // The guard holds the close back: the window stays on screen while the player's save is
        // under way.
        window.close();
        QVERIFY(window.isVisible());
        QVERIFY(guard.isClosing());
        QTRY_COMPARE(fx.server().requestCount(QStringLiteral("save_watch_status")), 1);
        // The position is kept on this computer before the server is asked.
        QCOMPARE(rig.stores()->positions()->get(user, 2, std::nullopt)->pos, 30);
        if (!stall) {
            QTRY_VERIFY(!window.isVisible());
            // The signal's argument tells why the window was let go: false when the save finished,
            // true when the time limit ended the wait. value() gives an empty result instead of
            // failing on an empty list.
            QCOMPARE(released.value(0).value(0).toBool(), false);
            return;
        }
        // The save hangs: the window closes once the 5 s limit is reached, not before.
        window.close(); // a second click changes nothing
        // Fake time has stood still since the first close(), as the QTRY checks wait in real time.
        // So 4999 ms is 1 ms short of the limit, and the next step of 1 ms reaches it.
        rig.clock.advance(4999);
        // The limit releases the window at once when it is reached; it has not been.
        QCOMPARE(released.count(), 0);
        QVERIFY(guard.isClosing());
        QVERIFY(window.isVisible());
        rig.clock.advance(1);
        QTRY_VERIFY(!window.isVisible());
        QCOMPARE(released.count(), 1);
        QCOMPARE(released.at(0).at(0).toBool(), true);
        // The player goes first, then the server, and the short wait lets the event loop deliver
        // the end of the stalled request while the rig's services still exist.
        rig.state.reset();
        server.reset();
        QTest::qWait(50);
    }

    void minimisingSavesOnce()
    {
        DevServerFixture fx;
        Rig rig(fx.origin(), fx.demoUserId(), fx.demoToken());
        QQuickWindow window;
        window.resize(320, 200);
        window.show();
        // The window has to be really on screen before it is minimised, or there may be no state
        // change to react to.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        AppLifecycle lifecycle(&window);
        // The player gets its states from this object through the context, so it is set before
        // open().
        rig.lifecycle = &lifecycle;
        PlayerScreenState *s = rig.open(route(movie(2, fx.mediaUrl(QStringLiteral("feature.mp4")))));
        QVERIFY(rig.until([&] { return s->autoSaveRunning(); }, 100));
        rig.engine->emitPosition(8000);

        QSignalSpy changes(&lifecycle, &AppLifecycle::stateChanged);
        window.showMinimized();
        QTRY_COMPARE(lifecycle.state(), AppLifecycle::State::Hidden);
        QTRY_COMPARE(saveLog(fx), QStringList{QStringLiteral("8/180")});
        // Every save starts by keeping the position on this computer: a second one would
        // write 9 s there as soon as its state change arrives.
        rig.engine->emitPosition(9000);
        window.showNormal();
        QTRY_COMPARE(lifecycle.state(), AppLifecycle::State::Resumed);
        // The position moved on to 9 s while the window was minimised, so a stored 8 shows that
        // coming back saved nothing.
        QCOMPARE(rig.stores()->positions()->get(fx.demoUserId(), 2, std::nullopt)->pos, 8);
        QStringList seen;
        // The states passed through are collected only for the failure message: window systems may
        // report different steps on the way.
        for (const auto &c : changes)
            seen << QString::number(int(c.at(0).value<AppLifecycle::State>()));
        QVERIFY2(saveLog(fx).size() == 1, qPrintable(seen.join(u',') + QLatin1Char(' ') + saveLog(fx).join(u',')));

        // A minimised window counts as hidden even while the application is active. The other
        // cases follow the application's state, and full screen is treated like a normal window.
        QCOMPARE(AppLifecycle::merge(Qt::ApplicationActive, QWindow::Minimized, true), AppLifecycle::State::Hidden);
        QCOMPARE(AppLifecycle::merge(Qt::ApplicationInactive, QWindow::Windowed, true), AppLifecycle::State::Inactive);
        QCOMPARE(AppLifecycle::merge(Qt::ApplicationSuspended, QWindow::Windowed, true), AppLifecycle::State::Paused);
        QCOMPARE(AppLifecycle::merge(Qt::ApplicationActive, QWindow::FullScreen, true), AppLifecycle::State::Resumed);
    }

    // ---- offline playback ----

    // A completed download plays from whichever folder it was saved in: picking another
    // download folder keeps the paths of earlier downloads.
    void offlineOpensCompletedDownloads_data()
    {
        QTest::addColumn<QString>("folder"); // "current", or "earlier": chosen before the user changed it
        QTest::addColumn<QString>("status"); // the row's status; empty: no row
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("opens");
        QTest::newRow("completed, in the current folder") << QStringLiteral("current") << QStringLiteral("completed") << true << true;
        QTest::newRow("completed, in an earlier folder") << QStringLiteral("earlier") << QStringLiteral("completed") << true << true;
        QTest::newRow("completed, file missing") << QStringLiteral("earlier") << QStringLiteral("completed") << false << false;
        // Here and in the next row the file is on disk, but that isn't enough: the download's row
        // must exist and say completed.
        QTest::newRow("not completed") << QStringLiteral("current") << QStringLiteral("paused") << true << false;
        QTest::newRow("not in the database") << QStringLiteral("current") << QString() << true << false;
    }

    void offlineOpensCompletedDownloads()
    {
        QFETCH(QString, folder);
        QFETCH(QString, status);
        QFETCH(bool, exists);
        QFETCH(bool, opens);
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        DownloadDatabase *db = rig.services->downloadDatabase();
        // The folder is chosen before the path is read, so the file and its row land in the
        // earlier folder. It is changed again after the row is written.
        if (folder == QLatin1String("earlier"))
            QVERIFY(db->setCustomDownloadsDir(rig.folder(QStringLiteral("earlier"))));
        const QString dir = db->downloadsDir();
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/nivra_30_720p.mp4");
        if (exists) {
            // The contents don't matter to the fake engine. The file is closed at the end of this
            // block, before the player looks for it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not really a video");
        }
        if (!status.isEmpty()) {
            db->insertDownload({{QStringLiteral("movie_id"), 30}, {QStringLiteral("title"), QStringLiteral("فیلم")},
                                {QStringLiteral("file_path"), file}, {QStringLiteral("status"), status}});
        }
        if (folder == QLatin1String("earlier")) {
            QVERIFY(db->setCustomDownloadsDir(rig.folder(QStringLiteral("chosen later"))));
            // Makes sure the row tests what it says: the file must lie outside the folder now in
            // use.
            QVERIFY(!file.startsWith(db->downloadsDir()));
        }
        // The movie's address is a plain path, which an online route refuses; the offline flag is
        // what lets it through to the download check.
        PlayerScreenState *s = rig.open(QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(movie(30, file))},
                                                    {QStringLiteral("offline"), true}});
        // A downloaded file starts 380 ms after the screen, not at once.
        rig.advance(350);
        QVERIFY(rig.engine->calls().filter(QStringLiteral("open ")).isEmpty());
        QVERIFY(!s->session()->hasError());
        QVERIFY(rig.until([&] { return s->session()->hasError() || s->autoSaveRunning(); }));
        // A refused file never reaches the engine, and it shows the error panel instead.
        QCOMPARE(!rig.engine->calls().filter(QStringLiteral("open ")).isEmpty(), opens);
        QCOMPARE(s->session()->hasError(), !opens);
        if (opens) {
            // No request headers for a local file.
            QVERIFY(rig.engine->lastOpenOptions().httpHeaders.isEmpty());
            QVERIFY(!rig.engine->rawProperties().contains(QStringLiteral("referrer")));
        }
    }

    void offlineSaves()
    {
        Rig rig(QStringLiteral("http://127.0.0.1:9"), 5);
        DownloadDatabase *db = rig.services->downloadDatabase();
        QDir().mkpath(db->downloadsDir());
        const QString file = db->downloadsDir() + QStringLiteral("/nivra_41_480p.mp4");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // The download is stored under the episode's id, 41. The series, 40, appears only in the
        // route.
        db->insertDownload({{QStringLiteral("movie_id"), 41}, {QStringLiteral("kind"), QStringLiteral("episode")},
                            {QStringLiteral("title"), QStringLiteral("سریال آفلاین فصل 1 قسمت 2")},
                            {QStringLiteral("file_path"), file}, {QStringLiteral("status"), QStringLiteral("completed")}});
        OfflineWatchStore *store = rig.stores()->offlineWatch();
        store->init(5);
        OfflineWatchEntry old;
        // The record is keyed by the episode too, so the content id is 41 and the flag marks it as
        // an episode.
        old.contentId = 41;
        old.isEpisode = true;
        old.position = 900;
        old.duration = 3050;
        store->record(5, old);
        rig.stores()->cwHidden()->init(5);
        // The hidden entry's key holds both the series id, 40, and the episode id, 41. A save has
        // to bring this very entry back.
        rig.stores()->cwHidden()->hide(5, QStringLiteral("dl:40::41"));

        // Listens from before the screen opens, so a change announced at any point of the test is
        // caught.
        QSignalSpy announced(rig.services->channels()->cw(), &ChangeChannel::changed);
        PlayerScreenState *s = rig.open(QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(movie(40, file, true))},
                                                    {QStringLiteral("offline"), true},
                                                    {QStringLiteral("episode_id"), 41},
                                                    {QStringLiteral("quality"), QStringLiteral("480p")},
                                                    {QStringLiteral("offline_series_id"), 40},
                                                    {QStringLiteral("offline_series_title"), QStringLiteral("سریال آفلاین")},
                                                    {QStringLiteral("offline_row_title"), QStringLiteral("فصل ۱ قسمت ۲")},
                                                    {QStringLiteral("season_number"), 1},
                                                    {QStringLiteral("episode_number"), 2}});
        // The stored record (900 s of 3050 s) is offered.
        QVERIFY(rig.until([&] { return s->showResumeDialog(); }));
        QCOMPARE(s->resumePosition(), 900000);
        // Moves back to the start, so the saves that follow hold small positions against the
        // stored 900 s.
        s->resumeFromStart();
        QVERIFY(rig.until([&] { return s->autoSaveRunning(); }));

        // 3 s never replaces a stored 900 s; 5 s does.
        rig.engine->emitPosition(3000);
        // Awaited so that the store is compared after the save has finished, not while it is
        // running. The next save works the same way.
        await(s->saveWatchStatus());
        QCOMPARE(store->get(5, 41, true)->pos, 900);
        rig.engine->emitPosition(5000);
        await(s->saveWatchStatus());
        // The stored record is there to read, as the check two steps above has shown. After the 5
        // s save, its position and length are both new: 180 s from the engine replaces the old
        // 3050.
        const OfflineWatchRecord rec = *store->get(5, 41, true);
        QCOMPARE(rec.pos, 5);
        QCOMPARE(rec.dur, 180);
        // For an episode, the record takes the series title from the route, not the movie's own
        // title or the row title.
        QCOMPARE(rec.title, QStringLiteral("سریال آفلاین"));
        QCOMPARE(rec.seriesId, 40);
        QCOMPARE(rec.season, 1);
        QCOMPARE(rec.episode, 2);
        QCOMPARE(rec.path, file);
        QCOMPARE(rec.quality, QStringLiteral("480p"));
        // Watching the title again takes it off the hidden list.
        QVERIFY(!rig.stores()->cwHidden()->isHidden(5, QStringLiteral("dl:40::41")));
        // More than one save has run by now, so the test asks for at least one announcement and
        // doesn't fix the number.
        QVERIFY(announced.count() >= 1);
    }
};

QTEST_MAIN(TestPlayerScreen)
#include "test_player_screen.moc"
