// The pushed-route overlay's slide logic: which slots exist, which move and how, stepped by
// hand through every way a stack can change while a slide runs.
#include "presentation/navigation/sliding_overlay_state.h"

#include <QAbstractItemModelTester>
#include <QEasingCurve>
#include <QSignalSpy>
#include <QTest>

using Role = SlidingOverlayState::SlotRole;

namespace {

const QString kUnknown = QStringLiteral("/unknown");
const QString kBox = QStringLiteral("/box");

// Every name is a screen of its own file, carrying its argument; "/unknown" is not in the
// table and "/box" is known but builds no screen.
std::optional<RouteScreen> testRoute(const QString &name, const QVariant &argument)
{
    // The two ways of having no screen stay apart here: nullopt for a name that is not known, an
    // empty RouteScreen for a known one. routesWithoutAScreenGetAnEmptyBox feeds both to the
    // overlay and expects the same result.
    if (name == kUnknown)
        return std::nullopt;
    if (name == kBox)
        return RouteScreen{};
    // The name brings its own slash, so "/a" becomes qrc:/test/a.qml. The "arg" key is written
    // even when the argument is an invalid QVariant, so tests ask isValid() for the value and
    // contains() for the key.
    return RouteScreen{QUrl(QStringLiteral("qrc:/test") + name + QStringLiteral(".qml")),
                       {{QStringLiteral("arg"), argument}}};
}

double eased(double raw)
{
    // Expected offsets come from Qt's own curve, not from typed decimals. OutCubic is 1 - (1 -
    // t)^3, so half the time gives 1 - 0.125 = 0.875 of the way.
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(raw);
}

} // namespace

// Tests change the stack with set(), move time with advance() in milliseconds and then read the
// slots. An offset of 1.0 is off to the right, 0.0 in place, and a negative one is on the way out
// to the left. Offsets compared with 0.0 have to be exactly zero, as QCOMPARE's tolerance for
// doubles is relative.
class TestSlidingOverlayState : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() and again by startWith(), so spies and model pointers have to be taken
    // after startWith(); earlier ones would belong to the destroyed object.
    std::unique_ptr<SlidingOverlayState> m_state;

    void set(const QStringList &routes, const QVariantList &args = {})
    {
        // Goes straight to setStack(), without the wait for the event loop that the property
        // setters have, so a test can check the slots on the next line.
        m_state->setStack(routes, args);
    }
    // A stack that stands at rest, reached without a slide.
    void startWith(const QStringList &routes)
    {
        m_state = std::make_unique<SlidingOverlayState>();
        // The order in which the QML engine creates an element: classBegin, the initial property
        // values, componentComplete. Routes written in between count as the starting state and are
        // shown without a slide.
        m_state->classBegin();
        m_state->setRoutes(routes);
        m_state->componentComplete();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // With manual ticks advance() is the one clock, so checks such as "still sliding at 299
        // ms, done at 300" do not depend on the machine's speed.
        SlidingOverlayState::setManualTicksForTests(true);
        // Both hooks are static: set once here, they serve the objects that init() and startWith()
        // build later.
        SlidingOverlayState::setRouteBuilderForTests(testRoute);
    }
    void cleanupTestCase() { SlidingOverlayState::setRouteBuilderForTests({}); }
    // No classBegin or componentComplete here, unlike startWith(). The object begins empty and
    // live, so the first set() in a test is a real change and slides.
    void init() { m_state = std::make_unique<SlidingOverlayState>(); }
    void cleanup() { m_state.reset(); }

    void comparisons_data()
    {
        QTest::addColumn<QStringList>("a");
        QTest::addColumn<QStringList>("b");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("prefix");
        // isPrefix(a, b) asks whether b begins with a, and equal lists count: two empty lists are
        // both equal and prefix. An empty a is a prefix of whatever b holds, while a longer a is a
        // prefix of no shorter b.
        QTest::newRow("both empty") << QStringList{} << QStringList{} << true << true;
        QTest::newRow("empty before one") << QStringList{} << QStringList{"/a"} << false << true;
        QTest::newRow("one before empty") << QStringList{"/a"} << QStringList{} << false << false;
        QTest::newRow("same") << QStringList{"/a", "/b"} << QStringList{"/a", "/b"} << true << true;
        QTest::newRow("shorter head") << QStringList{"/a"} << QStringList{"/a", "/b"} << false << true;
        QTest::newRow("other head") << QStringList{"/b"} << QStringList{"/a", "/b"} << false << false;
        QTest::newRow("longer") << QStringList{"/a", "/b"} << QStringList{"/a"} << false << false;
        // Names may repeat in a stack, so the comparison goes by position and length; comparing
        // them as sets would call these two equal.
        QTest::newRow("same name twice") << QStringList{"/a", "/a"} << QStringList{"/a", "/a", "/a"} << false << true;
    }
    void comparisons()
    {
        QFETCH(QStringList, a);
        QFETCH(QStringList, b);
        QFETCH(bool, equal);
        QFETCH(bool, prefix);
        QCOMPARE(SlidingOverlayState::stackEquals(a, b), equal);
        QCOMPARE(SlidingOverlayState::isPrefix(a, b), prefix);
    }

    void startWithRoutesShowsTheTopAtOnce()
    {
        startWith({"/a", "/b"});
        QCOMPARE(m_state->shownNames(), (QStringList{"/a", "/b"}));
        QVERIFY(!m_state->sliding());
        // At rest the raw value tells whether something is shown: 1.0 with a stack, 0.0 with an
        // empty one, as the second half checks.
        QCOMPARE(m_state->rawValue(), 1.0);
        QVERIFY(!m_state->slotActive(0));
        QVERIFY(m_state->slotActive(1));
        QCOMPARE(m_state->slotOffset(1), 0.0);
        QVERIFY(m_state->interactive());

        startWith({});
        QCOMPARE(m_state->slotCount(), 0);
        QCOMPARE(m_state->rawValue(), 0.0);
        QVERIFY(!m_state->interactive());
    }

    void firstPushSlidesInFromTheRightOverTheTabs()
    {
        set({"/a"}, {7});
        QCOMPARE(m_state->shownNames(), QStringList{"/a"});
        QVERIFY(m_state->sliding());
        QCOMPARE(m_state->slideDurationMs(), 300);
        // value_or(-1) turns an absent slot into a plain mismatch against -1 instead of reading an
        // empty optional.
        QCOMPARE(m_state->incomingSlot().value_or(-1), 0);
        // The tabs are not a slot, so a first push has an incoming side and no outgoing one.
        QVERIFY(!m_state->outgoingSlot());
        QCOMPARE(m_state->slotRole(0), Role::IncomingForward);
        QCOMPARE(m_state->slotOffset(0), 1.0);
        QCOMPARE(m_state->slotScreen(0)->properties.value("arg"), QVariant(7));

        // 150 of 300 ms is raw 0.5, eased 0.875, which leaves the screen at offset 0.125.
        m_state->advance(150);
        QCOMPARE(m_state->slotOffset(0), 1.0 - eased(0.5));
        QVERIFY(m_state->slotOffset(0) < 0.5); // eased: most of the way is done in the first half
        // Stops 1 ms short of the end: 150 + 149 = 299 still slides, and the next millisecond
        // finishes it.
        m_state->advance(149);
        QVERIFY(m_state->sliding());
        m_state->advance(1);
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->slotRole(0), Role::None);
        QCOMPARE(m_state->slotOffset(0), 0.0);
        QVERIFY(m_state->slotActive(0));
        QVERIFY(!m_state->incomingSlot());
        // The target belongs to a running slide and is empty again at rest, as are the incoming
        // slot and the role.
        QVERIFY(m_state->target().isEmpty());
    }

    void pushOverAScreenMovesBothTogether()
    {
        startWith({"/a"});
        set({"/a", "/b"});
        QCOMPARE(m_state->incomingSlot().value_or(-1), 1);
        QCOMPARE(m_state->outgoingSlot().value_or(-1), 0);
        QVERIFY(m_state->isPush());
        m_state->advance(100);
        // Raw 1/3 eases to 19/27, about 0.704: the new screen stands at 0.296 and the old one at
        // -0.704. Their offsets differ by exactly 1.0, so the two move as one piece.
        const double v = eased(100.0 / 300.0);
        QCOMPARE(m_state->slotOffset(1), 1.0 - v);
        QCOMPARE(m_state->slotOffset(0), -v);
        QVERIFY(m_state->slotActive(0) && m_state->slotActive(1));

        m_state->advance(200);
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->slotCount(), 2); // the covered screen stays mounted
        QVERIFY(!m_state->slotActive(0));
        QVERIFY(m_state->slotActive(1));
    }

    void popOfTheOnlyRouteSlidesOutAndLetsThePointerThrough()
    {
        startWith({"/a"});
        // Made after startWith(), so it listens to the object under test and does not count the
        // change from its start.
        QSignalSpy interactive(m_state.get(), &SlidingOverlayState::interactiveChanged);
        set({});
        QVERIFY(m_state->sliding());
        QVERIFY(m_state->interactive()); // the leaving screen still takes the pointer
        // A pop has its own length, 420 ms against 300 for a push, so half of it is 210.
        QCOMPARE(m_state->slideDurationMs(), 420);
        QVERIFY(!m_state->isPush());
        QVERIFY(!m_state->incomingSlot());
        QCOMPARE(m_state->outgoingSlot().value_or(-1), 0);
        QCOMPARE(m_state->slotRole(0), Role::OutgoingBackward);

        m_state->advance(210);
        QCOMPARE(m_state->slotOffset(0), eased(0.5));
        // The leaving slot is kept until the slide ends; dropping it when the stack changes would
        // leave nothing to draw on the way out.
        QCOMPARE(m_state->slotCount(), 1);
        m_state->advance(210);
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->slotCount(), 0);
        QVERIFY(!m_state->interactive());
        // One signal for the whole pop, at its end and not at its start; the slide itself does not
        // toggle it.
        QCOMPARE(interactive.count(), 1);
    }

    void popUncoversTheScreenBelowInPlace()
    {
        startWith({"/a", "/b", "/c"});
        set({"/a", "/b"});
        QCOMPARE(m_state->incomingSlot().value_or(-1), 1);
        QCOMPARE(m_state->outgoingSlot().value_or(-1), 2);
        m_state->advance(200);
        // Slot 1 is the incoming one, yet it has no role and no offset: on a pop the upper screen
        // moves away and the lower one is already in place.
        QCOMPARE(m_state->slotRole(1), Role::None);
        QCOMPARE(m_state->slotOffset(1), 0.0);
        QVERIFY(m_state->slotActive(1));
        // Slot 0 lies under both screens of this slide and stays inactive throughout.
        QVERIFY(!m_state->slotActive(0));
        QVERIFY(m_state->slotOffset(2) > 0.0);
        QCOMPARE(m_state->shownNames(), (QStringList{"/a", "/b", "/c"}));
        // 200 + 220 = 420, the full pop; shownNames() drops "/c" here and not when the stack
        // changed.
        m_state->advance(220);
        QCOMPARE(m_state->shownNames(), (QStringList{"/a", "/b"}));
    }

    void earlyPopReversesThePushFromWhereItWas()
    {
        set({"/a"});
        m_state->advance(100);
        // Read before the pop, since the checks below compare the turning point with these exact
        // values.
        const double rawAtPop = m_state->rawValue();
        const double offsetAtPop = m_state->slotOffset(0);

        set({});
        QVERIFY(m_state->isReversing());
        QVERIFY(m_state->sliding());
        QCOMPARE(m_state->rawValue(), rawAtPop); // no jump
        QCOMPARE(m_state->slotOffset(0), offsetAtPop);
        QCOMPARE(m_state->slotCount(), 1);

        m_state->advance(50);
        QVERIFY(m_state->slotOffset(0) > offsetAtPop); // back to the right
        // A reversal runs the same push backwards, so the role stays IncomingForward although the
        // screen now moves out to the right.
        QCOMPARE(m_state->slotRole(0), Role::IncomingForward);
        // Going back takes as long as the way already made: 100 ms.
        m_state->advance(49);
        QVERIFY(m_state->sliding());
        m_state->advance(1);
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->slotCount(), 0);
        QVERIFY(!m_state->isReversing());
        QVERIFY(!m_state->interactive());
        QVERIFY(!m_state->incomingSlot());
    }

    void earlyPopOfASecondScreenKeepsTheFirst()
    {
        startWith({"/a"});
        set({"/a", "/b"});
        m_state->advance(150);
        set({"/a"});
        QVERIFY(m_state->isReversing());
        // Twice the 150 ms that the way back needs, so this also covers a tick that reaches past
        // the end: "/a" still lands on exactly 0.0.
        m_state->advance(300);
        QCOMPARE(m_state->shownNames(), QStringList{"/a"});
        QVERIFY(m_state->slotActive(0));
        QCOMPARE(m_state->slotOffset(0), 0.0);
    }

    void pushDuringPushStandsTheFirstAtOnce()
    {
        set({"/a"});
        m_state->advance(100);
        set({"/a", "/b"});
        QCOMPARE(m_state->shownNames(), (QStringList{"/a", "/b"}));
        QVERIFY(m_state->sliding());
        // The second push starts its own slide from zero and does not carry on from the 1/3 that
        // the first had reached.
        QCOMPARE(m_state->rawValue(), 0.0);
        QCOMPARE(m_state->incomingSlot().value_or(-1), 1);
        QCOMPARE(m_state->outgoingSlot().value_or(-1), 0);
        QCOMPARE(m_state->slotOffset(0), 0.0); // A stands where it ended
        QCOMPARE(m_state->slotOffset(1), 1.0); // B starts off at the right
        m_state->advance(300);
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->slotCount(), 2);
    }

    void popDuringPopDropsBothAtOnce()
    {
        startWith({"/a", "/b", "/c"});
        set({"/a", "/b"});
        m_state->advance(100);
        set({"/a"});
        // A second pop is not queued and starts no new slide: "/c" and "/b" leave in the same step
        // and "/a" is at rest.
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->shownNames(), QStringList{"/a"});
        QVERIFY(m_state->slotActive(0));
        QCOMPARE(m_state->slotOffset(0), 0.0);
        QVERIFY(!m_state->incomingSlot());
        QVERIFY(!m_state->outgoingSlot());
    }

    void forwardReplaySlidesLikeAPush()
    {
        startWith({"/a", "/b"});
        set({"/a"});
        // The whole pop is run out first, so the push below starts from rest; the next test pushes
        // while the pop still runs.
        m_state->advance(420);
        QCOMPARE(m_state->shownNames(), QStringList{"/a"});

        set({"/a", "/b"});
        QVERIFY(m_state->sliding());
        QVERIFY(m_state->isPush());
        QCOMPARE(m_state->slideDurationMs(), 300);
        QCOMPARE(m_state->slotRole(1), Role::IncomingForward);
        QCOMPARE(m_state->slotRole(0), Role::OutgoingForward);
    }

    void forwardDuringThePopSlideEndsThePopFirst()
    {
        startWith({"/a", "/b"});
        set({"/a"});
        m_state->advance(200);
        set({"/a", "/b"});
        QVERIFY(m_state->isPush());
        // Unlike a push that is popped early, a pop is not reversed by a push. It is ended, and
        // "/b" starts again from 1.0 instead of turning round at about 0.86, where 200 of 420 ms
        // had brought it.
        QCOMPARE(m_state->rawValue(), 0.0);
        QCOMPARE(m_state->shownNames(), (QStringList{"/a", "/b"}));
        QCOMPARE(m_state->slotOffset(1), 1.0);
    }

    void replacedStackShowsWithoutASlide()
    {
        startWith({"/movie", "/actor"});
        set({"/downloads"}, {0});
        // Neither stack is a prefix of the other, so there is no direction to slide in and the new
        // top is put in place at once.
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->shownNames(), QStringList{"/downloads"});
        QCOMPARE(m_state->rawValue(), 1.0);
        QVERIFY(m_state->slotActive(0));
        QCOMPARE(m_state->slotOffset(0), 0.0);
        // Zero is a real argument and has to arrive as 0, not be taken for a missing one.
        QCOMPARE(m_state->slotScreen(0)->properties.value("arg"), QVariant(0));
    }

    void replacingAnEmptyStackSlidesLikeAPush()
    {
        set({"/downloads"}, {0});
        // The empty stack is a prefix of the new one, so this counts as a push and not as a
        // replacement.
        QVERIFY(m_state->sliding());
        QVERIFY(m_state->isPush());
        QCOMPARE(m_state->slotRole(0), Role::IncomingForward);
    }

    void replacedStackDuringASlideEndsIt()
    {
        startWith({"/a"});
        set({"/a", "/b"});
        m_state->advance(100);
        set({"/downloads"}, {0});
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->shownNames(), QStringList{"/downloads"});
        QVERIFY(!m_state->incomingSlot());
        // The cut-off slide leaves neither a target nor an incoming slot behind that a later tick
        // could act on.
        QVERIFY(m_state->target().isEmpty());
    }

    void routesWithoutAScreenGetAnEmptyBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not in the table") << kUnknown;
        QTest::newRow("known, no screen") << kBox;
    }
    void routesWithoutAScreenGetAnEmptyBox()
    {
        QFETCH(QString, name);
        set({name});
        QCOMPARE(m_state->shownNames(), QStringList{name});
        // An unknown name and a known one without a screen end alike: no screen and an empty
        // source, but the name still holds its position and row, and becomes active like the rest.
        QVERIFY(!m_state->slotScreen(0));
        QCOMPARE(m_state->slotModel()->rowCount(), 1);
        QVERIFY(m_state->slotModel()->rows().front().source.isEmpty());
        m_state->advance(300);
        QVERIFY(m_state->slotActive(0));
    }

    void rebuildDuringASlideTakesNewSettingsAndGoesOn()
    {
        set({"/a"}, {1});
        m_state->advance(100);
        const double raw = m_state->rawValue();
        set({"/a"}, {2});
        QVERIFY(m_state->sliding());
        // The route names are unchanged, so only the settings are swapped; starting the slide anew
        // would make the screen jump back to the right.
        QCOMPARE(m_state->rawValue(), raw);
        QCOMPARE(m_state->slotScreen(0)->properties.value("arg"), QVariant(2));
    }

    void rebuildAtRestTakesNewSettings()
    {
        // Started without arguments, so the 2 below can only come from the second write.
        startWith({"/downloads"});
        set({"/downloads"}, {2});
        QVERIFY(!m_state->sliding());
        QCOMPARE(m_state->slotScreen(0)->properties.value("arg"), QVariant(2));
    }

    void missingArgumentsBuildWithout()
    {
        set({"/a", "/b"}, {5});
        // Arguments pair with routes by index: 5 goes to "/a", and "/b", beyond the end of the
        // list, is built with an invalid value.
        QCOMPARE(m_state->slotScreen(0)->properties.value("arg"), QVariant(5));
        QVERIFY(!m_state->slotScreen(1)->properties.value("arg").isValid());
    }

    // The shell writes routes and arguments one after the other; the overlay builds once,
    // with both.
    void propertyWritesAreTakenTogether()
    {
        int builds = 0;
        QVariant seen;
        // Counts the builds and keeps the last argument seen, then hands over to testRoute so the
        // slot still gets a normal screen.
        SlidingOverlayState::setRouteBuilderForTests([&](const QString &name, const QVariant &argument) {
            ++builds;
            seen = argument;
            return testRoute(name, argument);
        });
        m_state->setRoutes({"/a"});
        m_state->setArguments({42});
        // Both setters have returned and nothing is built yet, although routes() already gives the
        // new list. QTRY_COMPARE then runs the event loop, where the two writes are taken as one
        // change.
        QCOMPARE(builds, 0);
        QCOMPARE(m_state->routes(), QStringList{"/a"});
        QTRY_COMPARE(builds, 1);
        QCOMPARE(seen, QVariant(42));
        QVERIFY(m_state->sliding());
        SlidingOverlayState::setRouteBuilderForTests(testRoute);
    }

    // Rows stand for stack positions: a position's row is changed in place, never removed
    // and inserted again, so its screen survives.
    void rowsPersistByPosition()
    {
        // Checks the model's own consistency on each change signal and reports a breach as a
        // failure of this test.
        QAbstractItemModelTester tester(m_state->slotModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(m_state->slotModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(m_state->slotModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(m_state->slotModel(), &QAbstractItemModel::dataChanged);

        set({"/a"});
        m_state->advance(300);
        set({"/a", "/b"});
        m_state->advance(300);
        // One insertion for each of the two pushes; the end of a slide adds and removes no row.
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(removed.count(), 0);

        // Pop B, then push C before B has left: position 1 turns from B into C in place.
        set({"/a"});
        m_state->advance(100);
        set({"/a", "/c"});
        QCOMPARE(removed.count(), 0);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(m_state->slotModel()->rows()[1].source, QUrl("qrc:/test/c.qml"));

        // Each frame only moves the offsets.
        changed.clear();
        m_state->advance(16);
        // Needed before the loop, which would pass without checking anything if no signal had
        // come.
        QVERIFY(!changed.isEmpty());
        // The third argument of dataChanged is the list of changed roles. Naming the offset alone
        // keeps a view from reading source and screen again on each frame.
        for (const auto &args : changed)
            QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{SlidingOverlaySlotModel::OffsetRole});

        m_state->advance(300);
        set({});
        m_state->advance(420);
        QCOMPARE(removed.count(), 1); // both rows at once, at the end of the slide
        QCOMPARE(m_state->slotModel()->rowCount(), 0);
    }

    void rowsCarryWhatTheViewNeeds()
    {
        startWith({"/a", "/b"});
        const auto *model = m_state->slotModel();
        QCOMPARE(model->rowCount(), 2);
        // Used only until the next stack change; a plain QModelIndex should not be kept across
        // model changes, so the checks after the pop ask for index(1) anew.
        const QModelIndex top = model->index(1);
        QCOMPARE(top.data(SlidingOverlaySlotModel::NameRole).toString(), QStringLiteral("/b"));
        QCOMPARE(top.data(SlidingOverlaySlotModel::SourceRole).toUrl(), QUrl("qrc:/test/b.qml"));
        QVERIFY(top.data(SlidingOverlaySlotModel::ActiveRole).toBool());
        QVERIFY(!model->index(0).data(SlidingOverlaySlotModel::ActiveRole).toBool());
        const QVariantMap screen = top.data(SlidingOverlaySlotModel::ScreenRole).toMap();
        QCOMPARE(screen.value("source").toUrl(), QUrl("qrc:/test/b.qml"));
        // The key is there although startWith() passed no arguments, because testRoute writes it
        // with an invalid value.
        QVERIFY(screen.value("properties").toMap().contains("arg"));

        set({"/a"});
        // 210 of 420 ms: the popped row is at 0.875, and row 0 is already active beneath it.
        m_state->advance(210);
        QCOMPARE(model->index(1).data(SlidingOverlaySlotModel::OffsetRole).toDouble(), eased(0.5));
        QVERIFY(model->index(0).data(SlidingOverlaySlotModel::ActiveRole).toBool());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
QTEST_MAIN(TestSlidingOverlayState)
#include "test_sliding_overlay_state.moc"
