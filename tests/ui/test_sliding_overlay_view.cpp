// The pushed-route overlay drawn with real screens: covered screens keep their state and
// stop animating, only the slots on stage are visible, and the tabs below get the pointer
// when nothing is pushed.
#include "presentation/navigation/sliding_overlay_state.h"
#include "ui_test_support.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickView>
#include <QTest>

using namespace nivra::test;

namespace {

QUrl testPage(const QString &file)
{
    return QUrl::fromLocalFile(QStringLiteral(NIVRA_OVERLAY_TEST_QML "/") + file);
}

std::optional<RouteScreen> testRoute(const QString &name, const QVariant &argument)
{
    if (name == QLatin1String("/a") || name == QLatin1String("/b")) {
        return RouteScreen{testPage(QStringLiteral("CounterPage.qml")),
                           {{QStringLiteral("label"), name.mid(1).toUpper()},
                            {QStringLiteral("note"), argument.toString()}}};
    }
    if (name == QLatin1String("/plain"))
        return RouteScreen{testPage(QStringLiteral("PlainPage.qml")), {}};
    return std::nullopt;
}

} // namespace

class TestSlidingOverlayView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;
    SlidingOverlayState *m_state = nullptr;
    QQuickItem *m_overlay = nullptr;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *item(const QString &name) const { return find(root(), name); }
    QQuickItem *layer(int slot) const { return item(QStringLiteral("sliding-route-%1").arg(slot)); }
    int tabClicks() const { return root()->property("tabClicks").toInt(); }

    // What the shell does on every stack change: writes both lists, then the overlay takes
    // them together.
    void setStack(const QStringList &routes, const QVariantList &arguments = {})
    {
        QQmlProperty::write(m_overlay, QStringLiteral("routes"), routes);
        QQmlProperty::write(m_overlay, QStringLiteral("arguments"), arguments);
        QCoreApplication::sendPostedEvents(m_state, QEvent::MetaCall);
    }
    void settle() { m_state->advance(SlidingOverlayState::kPopMs); }

    void saveShot(const QString &name)
    {
        QDir().mkpath(QStringLiteral(NIVRA_SHOT_DIR));
        QVERIFY(m_view->grabWindow().save(QStringLiteral(NIVRA_SHOT_DIR "/") + name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        SlidingOverlayState::setManualTicksForTests(true);
        SlidingOverlayState::setRouteBuilderForTests(testRoute);
    }
    void cleanupTestCase() { SlidingOverlayState::setRouteBuilderForTests({}); }

    void init()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->setSource(testPage(QStringLiteral("OverlayScene.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->resize(800, 600);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_overlay = item(QStringLiteral("overlay"));
        m_state = find<SlidingOverlayState>(root(), QStringLiteral("slidingOverlayState"));
        QVERIFY(m_overlay && m_state);
    }
    void cleanup()
    {
        SlidingOverlayState::setManualTicksForTests(true);
        m_view.reset();
        m_state = nullptr;
        m_overlay = nullptr;
    }

    void pointerReachesTheTabsWithNothingPushed()
    {
        QVERIFY(!m_overlay->isEnabled());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(tabClicks(), 1);

        // A pushed screen stops the pointer over its whole area...
        setStack({"/a"});
        settle();
        QVERIFY(m_overlay->isEnabled());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(tabClicks(), 1);

        // ...and once it has slid out the tabs get it again.
        setStack({});
        m_state->advance(200);
        QVERIFY(m_overlay->isEnabled());
        settle();
        QVERIFY(!m_overlay->isEnabled());
        QVERIFY(!layer(0));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(tabClicks(), 2);
    }

    void emptyBoxDrawsNothing()
    {
        setStack({"/unknown"});
        settle();
        QVERIFY(layer(0));
        QVERIFY(layer(0)->isVisible());
        QVERIFY(!item(QStringLiteral("slidingRouteScreen"))->property("item").value<QObject *>());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(400, 300));
        QCOMPARE(tabClicks(), 1);
    }

    void coveredScreenKeepsItsState()
    {
        setStack({"/a"}, {"x"});
        m_state->advance(100);
        QPointer<QQuickItem> pageA = item(QStringLiteral("page-A"));
        QVERIFY(pageA);
        QVERIFY(layer(0)->x() > 0.0); // still coming in from the right
        settle();
        QCOMPARE(layer(0)->x(), 0.0);

        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(120, 60));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(120, 60));
        QCOMPARE(pageA->property("counter").toInt(), 2);
        auto *list = item(QStringLiteral("list-A"));
        list->setProperty("contentY", 800.0);
        QVERIFY(pageA->property("spinning").toBool());

        setStack({"/a", "/b"}, {"x", "y"});
        m_state->advance(120);
        // Mid-slide both screens are on stage: B comes in from the right, A leaves to the left.
        QVERIFY(layer(0)->isVisible() && layer(1)->isVisible());
        QVERIFY(layer(0)->x() < 0.0);
        QVERIFY(layer(1)->x() > 0.0);
        QVERIFY(pageA->property("spinning").toBool());
        saveShot(QStringLiteral("sliding-overlay-mid.png"));

        settle();
        QVERIFY(!layer(0)->isVisible()); // covered: not painted, not hit, not animating
        QVERIFY(layer(1)->isVisible());
        QVERIFY(!pageA->property("screenActive").toBool());
        QVERIFY(!pageA->property("spinning").toBool());
        QVERIFY(item(QStringLiteral("page-B"))->property("spinning").toBool());
        saveShot(QStringLiteral("sliding-overlay-rest.png"));

        setStack({"/a"}, {"x"});
        m_state->advance(200);
        QVERIFY(layer(0)->isVisible());
        QCOMPARE(layer(0)->x(), 0.0); // uncovered in place
        QVERIFY(layer(1)->x() > 0.0); // B leaves to the right
        saveShot(QStringLiteral("sliding-overlay-pop.png"));
        settle();
        QVERIFY(!layer(1));
        QTRY_VERIFY(!item(QStringLiteral("page-B")));

        // The same screen object, as it was left.
        QVERIFY(pageA);
        QCOMPARE(item(QStringLiteral("page-A")), pageA.data());
        QCOMPARE(pageA->property("counter").toInt(), 2);
        QCOMPARE(list->property("contentY").toDouble(), 800.0);
        QVERIFY(pageA->property("screenActive").toBool());
        QVERIFY(pageA->property("spinning").toBool());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(120, 60));
        QCOMPARE(pageA->property("counter").toInt(), 3);
        QCOMPARE(tabClicks(), 0);
    }

    // A screen sliding away (popped, or covered by a push) is drawn but answers no click, and
    // the click does not fall through to the tabs; the screen coming in takes it.
    void leavingScreenTakesNoClick()
    {
        setStack({"/a"});
        settle();
        QPointer<QQuickItem> pageA = item(QStringLiteral("page-A"));
        QVERIFY(pageA);

        // A push: A slides away to the left while B comes in; A's button is still drawn.
        setStack({"/a", "/b"});
        m_state->advance(8);
        const QPointF buttonA = item(QStringLiteral("button-A"))->mapToScene(QPointF(60, 40));
        QVERIFY(buttonA.x() > 0 && buttonA.x() < layer(1)->x());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, buttonA.toPoint());
        QCOMPARE(pageA->property("counter").toInt(), 0);
        settle();
        QPointer<QQuickItem> pageB = item(QStringLiteral("page-B"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(120, 60));
        QCOMPARE(pageB->property("counter").toInt(), 1);

        // A pop: B slides out to the right; a click on its button does nothing.
        setStack({});
        m_state->advance(8);
        const QPointF buttonB = item(QStringLiteral("button-B"))->mapToScene(QPointF(100, 40));
        QVERIFY(buttonB.x() < m_view->width());
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, buttonB.toPoint());
        QCOMPARE(pageB->property("counter").toInt(), 1);
        QCOMPARE(tabClicks(), 0);
        settle();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(120, 60));
        QCOMPARE(tabClicks(), 1);
    }

    void rebuiltScreenTakesNewSettingsAndKeepsItsState()
    {
        setStack({"/a"}, {"x"});
        settle();
        QPointer<QQuickItem> page = item(QStringLiteral("page-A"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(120, 60));
        QCOMPARE(page->property("counter").toInt(), 1);

        setStack({"/a"}, {"z"});
        QVERIFY(page);
        QCOMPARE(item(QStringLiteral("page-A")), page.data());
        QCOMPARE(page->property("note").toString(), QStringLiteral("z"));
        QCOMPARE(page->property("counter").toInt(), 1);
    }

    // In the app the toolkit's animation driver moves the slide, frame by frame.
    void slidesRunOnTheAnimationDriver()
    {
        SlidingOverlayState::setManualTicksForTests(false);
        setStack({"/a"});
        QVERIFY(m_state->sliding());
        QTRY_VERIFY(m_state->rawValue() > 0.0 && m_state->rawValue() < 1.0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_state->sliding(), 5000);
        SlidingOverlayState::setManualTicksForTests(true);
        QCOMPARE(layer(0)->x(), 0.0);
        QVERIFY(layer(0)->isVisible());
    }

    // Without a test builder the screens come from the app's route table.
    void routeTableScreens()
    {
        SlidingOverlayState::setRouteBuilderForTests({});
        setStack({"/manage-reels"});
        m_state->advance(100);
        saveShot(QStringLiteral("sliding-overlay-route-table-mid.png"));
        settle();
        SlidingOverlayState::setRouteBuilderForTests(testRoute);
        auto *page = item(QStringLiteral("manageReelsScreen"));
        QVERIFY(page);
        QVERIFY(page->isVisible());
    }

    void replacedStackSwapsTheScreen()
    {
        setStack({"/a"}, {"x"});
        settle();
        QPointer<QQuickItem> pageA = item(QStringLiteral("page-A"));
        setStack({"/plain"});
        QVERIFY(!m_state->sliding());
        QVERIFY(item(QStringLiteral("page-plain")));
        QVERIFY(layer(0)->isVisible());
        QCOMPARE(layer(0)->x(), 0.0);
        QTRY_VERIFY(!pageA);
    }
};

QTEST_MAIN(TestSlidingOverlayView)
#include "test_sliding_overlay_view.moc"
