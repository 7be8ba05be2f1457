// The actor screens' acceptance pictures against the dev server, written to shots/actors/:
// the actor page loaded (five facts, biography, titles), its error view and its placeholder;
// the directory grid and its no-result view; the favourite actors grid and its empty view.
// Built twice: offscreen (software) and under Xvfb (OpenGL, the pictures in a gl/ folder).
#include "features/actors/presentation/actor_page_state.h"
#include "features/actors/presentation/all_actors_state.h"
#include "features/actors/presentation/favorite_actors_state.h"
#include "actor_rig.h"
#include "ui_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace nivra::test;

namespace {

// Drives the actor screens against a local dev server and saves a window grab of each state they
// can show. The fixture, rig and context scope are built once and shared by the test slots. A slot
// builds its screen, reaches the page state behind it through stateOf, waits for that state to
// settle, checks it and then saves the picture. Faults set on the server bring about the error and
// loading views, and init clears them before each slot. Qt Test runs the slots in declaration
// order, which matters because the last one empties the shared user's favourites.
QString shotPath(const QString &name)
{
    return shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/actors"), name);
}

// Gives null when the screen has no root or its pageState is not a State, so callers check the
// pointer first and print the screen's QML errors.
template<typename State>
State *stateOf(QmlScreen &screen)
{
    return screen.root() ? screen.root()->property("pageState").value<State *>() : nullptr;
}

} // namespace

class TestActorShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> fx;
    std::unique_ptr<ActorRig> rig;
    std::unique_ptr<ScreenContextScope> scope;

    // The result is false when the image cannot be written, so callers wrap it in QVERIFY.
    bool save(QmlScreen &screen, const QString &name)
    {
        QTest::qWait(400); // pictures and the first frame after them
        return screen.view()->grabWindow().save(shotPath(name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        fx = std::make_unique<DevServerFixture>();
        QVERIFY(fx->isListening());
        rig = std::make_unique<ActorRig>(fx->origin(), fx->demoUserId(), fx->demoToken());
        // Every actor screen of this test case runs on the rig.
        scope = std::make_unique<ScreenContextScope>(rig->context());
        // A screen that cannot be built is reported here rather than crashing QmlScreen.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        for (const char *type : {"ActorPage", "AllActorsScreen", "FavoriteActorsScreen"}) {
            QQmlComponent c(&engine);
            // The probe text becomes, for example, "import QtQuick, import Nivra, ActorPage {}" on
            // three lines. It is only compiled, never instantiated, so no page starts loading
            // here.
            c.setData(QByteArray("import QtQuick\nimport Nivra\n") + type + " {}\n", QUrl(QStringLiteral("qrc:/actor-shots/Probe.qml")));
            QVERIFY2(c.isReady(), qPrintable(c.errorString()));
        }
    }
    void cleanupTestCase()
    {
        // The scope goes before the rig whose context it was given.
        scope.reset();
        rig.reset();
    }
    void init() { fx->server().clearFaults(); }

    void actorPageLoaded()
    {
        QmlScreen screen(QStringLiteral("ActorPage"), {{QStringLiteral("actorId"), 1}});
        auto *state = stateOf<ActorPageState>(screen);
        QVERIFY2(state, qPrintable(screen.errors()));
        // Loading also ends after a failure, so the record is required as well.
        QTRY_VERIFY_WITH_TIMEOUT(state->hasRecord() && !state->loading(), 10000);
        QCOMPARE(state->statColumns().size(), 5);
        QVERIFY(!state->bio().isEmpty());
        QVERIFY(state->titles()->count() > 0);
        auto *portrait = screen.find<QQuickItem>(QStringLiteral("actorPortrait"));
        QVERIFY(portrait);
        // The portrait is awaited separately, because a loaded record does not mean its image is
        // ready.
        QTRY_VERIFY_WITH_TIMEOUT(portrait->property("ready").toBool(), 5000);
        QVERIFY(save(screen, QStringLiteral("actor-page")));
    }

    void actorPageError()
    {
        devserver::Fault f;
        f.answer = devserver::Fault::Answer::ErrorEnvelope;
        f.message = QStringLiteral("بازیگر یافت نشد");
        // Set before the screen is built, so that its first request already meets the fault.
        fx->server().setFault(QStringLiteral("get_actor"), f);
        QmlScreen screen(QStringLiteral("ActorPage"), {{QStringLiteral("actorId"), 33}});
        auto *state = stateOf<ActorPageState>(screen);
        QVERIFY2(state, qPrintable(screen.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QVERIFY(!state->error().isEmpty());
        QVERIFY(screen.find<QQuickItem>(QStringLiteral("actorError"))->isVisible());
        QVERIFY(save(screen, QStringLiteral("actor-error")));
    }

    void actorPagePlaceholder()
    {
        devserver::Fault f;
        f.stall = true;
        fx->server().setFault(QStringLiteral("get_actor"), f);
        QmlScreen screen(QStringLiteral("ActorPage"), {{QStringLiteral("actorId"), 34}});
        auto *state = stateOf<ActorPageState>(screen);
        QVERIFY2(state, qPrintable(screen.errors()));
        // Checked without waiting: the stalled answer keeps the page loading while the picture is
        // taken.
        QVERIFY(state->loading());
        QVERIFY(screen.find<QQuickItem>(QStringLiteral("actorSkeleton"))->isVisible());
        QVERIFY(save(screen, QStringLiteral("actor-placeholder")));
    }

    void directoryGridAndNoResult()
    {
        QmlScreen screen(QStringLiteral("AllActorsScreen"));
        auto *state = stateOf<AllActorsState>(screen);
        QVERIFY2(state, qPrintable(screen.errors()));
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QVERIFY(state->tiles()->count() > 0);
        QVERIFY(save(screen, QStringLiteral("directory")));

        // Typed into the field, as a user would.
        auto *input = screen.find<QQuickItem>(QStringLiteral("actorSearchInput"));
        QVERIFY(input);
        input->forceActiveFocus();
        // A QByteArray yields just the five letters; looping over the bare literal would also send
        // its terminating null as a key.
        for (char c : QByteArray("zzzzq"))
            QTest::keyClick(screen.view(), c);
        QCOMPARE(state->query(), QStringLiteral("zzzzq"));
        // The query changes at once but the answer comes later, and a count of 0 alone would not
        // show that the search had finished.
        QTRY_VERIFY_WITH_TIMEOUT(AllActorsState::searchCached(QStringLiteral("zzzzq")), 10000);
        QCOMPARE(state->tiles()->count(), 0);
        QVERIFY(screen.find<QQuickItem>(QStringLiteral("actorsEmpty"))->isVisible());
        QVERIFY(save(screen, QStringLiteral("directory-no-result")));
    }

    void favouritesGridAndEmpty()
    {
        {
            // The inner block destroys this screen before the favourites are removed and a second
            // one is built.
            QmlScreen screen(QStringLiteral("FavoriteActorsScreen"));
            auto *state = stateOf<FavoriteActorsState>(screen);
            QVERIFY2(state, qPrintable(screen.errors()));
            QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
            QVERIFY(state->cards()->count() > 0);
            QVERIFY(save(screen, QStringLiteral("favourites")));
        }
        // Empty the demo user's list (the last picture of the run).
        for (qint64 id : {1, 2, 4})
            await(rig->services->api()->removeActorFavorite(fx->demoUserId(), id));
        // Built after the awaited removals, so it loads the shortened list; the count of 0 holds
        // only if actors 1, 2 and 4 were the user's only favourites.
        QmlScreen screen(QStringLiteral("FavoriteActorsScreen"));
        auto *state = stateOf<FavoriteActorsState>(screen);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(!state->loading(), 10000);
        QCOMPARE(state->cards()->count(), 0);
        QVERIFY(screen.find<QQuickItem>(QStringLiteral("favoriteActorsEmpty"))->isVisible());
        QVERIFY(save(screen, QStringLiteral("favourites-empty")));
    }
};

QTEST_MAIN(TestActorShots)
#include "test_actor_shots.moc"
