// The home tab's rows under a desktop mouse, on the real page signed in against the dev server:
// a drag scrolls a row and never ends in a tap on the title it is released over; a horizontal
// wheel, a trackpad's sideways swipe and Shift with the wheel scroll the row under the pointer
// and leave the page where it is; a plain wheel scrolls the page and leaves the row; and the
// card widened under the pointer goes along with a row's wheel scroll.
#include "presentation/kit/backdrop_expand_hover.h"
#include "presentation/kit/row_scroll.h"
#include "presentation/navigation/navigation_provider.h"
#include "presentation/shell/app_state.h"
#include "signed_in_app.h"
#include "ui_test_support.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

using namespace nivra::test;

namespace {

// How long a card's widening or shrinking and a row's glide back may take to end. Each runs a
// few hundred milliseconds of animation, but every step lays the row out again and draws the
// page in software: with the machine's cores busy with other work the steps come seconds apart.
constexpr int kSettleMs = 30000;
// The home tab builds its sections below the first screen in the background, one at a time, a
// piece per frame: on a busy machine that takes far longer than on a quiet one.
constexpr int kBuiltMs = 60000;

// Events carry their own times (a flickable reads the pace of a drag or of the wheel's turns
// from them): each one a frame after the last, so no real time has to pass between them.
ulong eventTime(ulong after = 16)
{
    static ulong last = 1000;
    last += after;
    return last;
}

void sendMouse(QQuickWindow *window, QEvent::Type type, QPoint at, Qt::MouseButtons held, ulong time)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, at, window->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    event.setTimestamp(time);
    QGuiApplication::sendEvent(window, &event);
}

// A person's drag: pressed, moved a step a frame, held still a moment and let go (so the row
// does not fling on).
void drag(QQuickWindow *window, QPoint from, int dx, int steps = 12)
{
    sendMouse(window, QEvent::MouseMove, from, Qt::NoButton, eventTime());
    sendMouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, eventTime());
    QPoint at = from;
    for (int i = 1; i <= steps; ++i) {
        at.setX(from.x() + dx * i / steps);
        sendMouse(window, QEvent::MouseMove, at, Qt::LeftButton, eventTime());
    }
    sendMouse(window, QEvent::MouseButtonRelease, at, Qt::NoButton, eventTime(300));
}

void sendWheel(QQuickWindow *window, QPointF at, QPoint angle, QPoint pixels = {}, Qt::KeyboardModifiers modifiers = {})
{
    QWheelEvent wheel(at, window->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    wheel.setTimestamp(eventTime());
    QGuiApplication::sendEvent(window, &wheel);
}

qreal contentX(const QQuickItem *row) { return row->property("contentX").toReal(); }
qreal contentY(const QQuickItem *flickable) { return flickable->property("contentY").toReal(); }

// The row neither moves by itself (a drag, a flick, a notch's glide) nor glides back to where a
// widened card held it.
bool atRest(QQuickItem *row)
{
    if (row->property("moving").toBool())
        return false;
    if (RowScroll *wheel = RowScroll::of(row); wheel && wheel->scrolling())
        return false;
    RowHoverSync *sync = RowHoverSync::liveFor(row);
    return !sync || !sync->gliding();
}

} // namespace

class TestHomeRowScrolling : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInApp> app;
    QQuickItem *home = nullptr;

    NavigationProvider *nav() const { return app->runtime()->state()->navigation(); }
    QQuickWindow *window() const { return app->window(); }
    QQuickItem *page() const { return find(home, QStringLiteral("home_scroll")); }

    // The page scrolled so that the first poster row (or the list named `name`) lies in the
    // upper half of the window, at its start, its cards built; the pointer away from it.
    QQuickItem *rowInView(const QString &name = QStringLiteral("homePosterRow"))
    {
        // The home builds its sections a few at a time, the lower ones (the actors) last.
        QQuickItem *row = nullptr;
        if (!QTest::qWaitFor([&] { return (row = find(home, name)) != nullptr; }, kSettleMs))
            return nullptr;
        // The continue-watching row above takes its height when its list comes in: placed before
        // that, the row would move away from under the pointer.
        if (!QTest::qWaitFor([&] { QQuickItem *cw = find(home, QStringLiteral("home_cw_row")); return cw && cw->height() > 0; }, kSettleMs))
            return nullptr;
        QQuickItem *content = page()->property("contentItem").value<QQuickItem *>();
        // Within the page's bounds: a row near the end placed 150 px from the top would put the
        // page past its end, where a wheel notch only brings it partly back.
        const qreal end = std::max(0.0, page()->property("contentHeight").toReal() - page()->height());
        page()->setProperty("contentY", std::clamp(std::round(row->mapToItem(content, QPointF()).y()) - 150, 0.0, end));
        QTest::mouseMove(window(), QPoint(640, 5));
        if (!QTest::qWaitFor([&] { return row->property("count").toInt() >= 6 && row->isVisible(); }, kSettleMs))
            return nullptr;
        // A poster row builds its cards a few a frame: the first screenful of them.
        if (name == QLatin1String("homePosterRow")
            && !QTest::qWaitFor([&] { return cardsInWindow(row).size() >= 6 && find(row, QStringLiteral("homeRowCard5")); }, kSettleMs))
            return nullptr;
        return row;
    }
    // A point over the row, 300 px from the window's right edge, at half the row's height.
    static QPoint overRow(QQuickItem *row)
    {
        const QPointF p = row->mapToScene(QPointF(0, row->height() / 2));
        return QPoint(int(row->window()->width()) - 300, int(p.y()));
    }
    // The row's built cards that lie in the window, shown live or as their still pictures (a
    // resting card hides behind its picture).
    static QList<QQuickItem *> cardsInWindow(QQuickItem *row)
    {
        QList<QQuickItem *> cards;
        const QRectF window(0, 0, row->window()->width(), row->window()->height());
        for (int i = 0; i < 40; ++i) {
            QQuickItem *card = find(row, QStringLiteral("homeRowCard%1").arg(i));
            if (card && window.intersects(card->mapRectToScene(QRectF(0, 0, card->width(), card->height()))))
                cards.append(card);
        }
        return cards;
    }
    // The card whose box holds the scene point.
    static QQuickItem *cardAt(QQuickItem *row, QPoint scene)
    {
        for (QQuickItem *card : cardsInWindow(row)) {
            if (card->contains(card->mapFromScene(QPointF(scene))))
                return card;
        }
        return nullptr;
    }
    // Points at the card nearest to `x` in the window; true once the card under the pointer has
    // widened (`card`, and the pointer's place in `at`). The pointer goes after the card again
    // when the row has moved meanwhile.
    bool widenNear(QQuickItem *row, qreal x, QPoint *at, QQuickItem **card)
    {
        *card = at->isNull() ? nullptr : cardAt(row, *at);
        if (*card) {
            if ((*card)->property("t").toReal() > 0.99)
                return true;
            auto *controller = (*card)->property("controller").value<BackdropExpandController *>();
            if (controller && controller->hovered())
                return false; // widening under the pointer
        }
        *at = cardNear(row, x);
        if (!at->isNull())
            QTest::mouseMove(window(), *at);
        return false;
    }
    // The middle of the card whose middle lies nearest to `x` in the window.
    static QPoint cardNear(QQuickItem *row, qreal x)
    {
        QPoint best;
        for (QQuickItem *card : cardsInWindow(row)) {
            const QPoint middle = card->mapToScene(QPointF(card->width() / 2, 120)).toPoint();
            if (middle.x() < 0 || middle.x() >= row->window()->width())
                continue;
            if (best.isNull() || std::abs(middle.x() - x) < std::abs(best.x() - x))
                best = middle;
        }
        return best;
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
        QTRY_VERIFY_WITH_TIMEOUT((home = find(window()->contentItem(), QStringLiteral("homePage"))) && home->isVisible(), kBuiltMs);
        QTRY_VERIFY_WITH_TIMEOUT(home->property("allSectionsBuilt").toBool(), kBuiltMs);
    }
    void cleanup()
    {
        home = nullptr;
        app.reset();
    }

    // A mouse drag across the cards scrolls the row, whether the card under the pointer had
    // widened before the press or not, and the release over a card opens nothing; three drags
    // in a row each take it further.
    void dragScrollsTheRow_data()
    {
        QTest::addColumn<bool>("widenedFirst");
        QTest::newRow("pressed at once") << false;
        QTest::newRow("pressed on a widened card") << true;
    }
    void dragScrollsTheRow()
    {
        QFETCH(bool, widenedFirst);
        QQuickItem *row = rowInView();
        QVERIFY(row);
        const qreal pageAt = contentY(page());
        qreal before = contentX(row);
        for (int n = 0; n < 3; ++n) {
            QPoint from = cardNear(row, 860);
            QVERIFY(!from.isNull());
            if (widenedFirst) {
                QQuickItem *card = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT(widenNear(row, 860, &from, &card), kSettleMs);
            }
            // Rightwards: in a right-to-left row that brings the later cards in from the left.
            drag(window(), from, 300);
            QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
            QCOMPARE(nav()->pushedRouteText(), QString());
            QVERIFY2(contentX(row) < before - 150, qPrintable(QStringLiteral("drag %1: %2 -> %3").arg(n).arg(before).arg(contentX(row))));
            before = contentX(row);
        }
        QCOMPARE(contentY(page()), pageAt);
        // The pointer away (the card under it shrinks): the row stays where the drags left it.
        QTest::mouseMove(window(), QPoint(640, 5));
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::all_of(cardsInWindow(row), [](QQuickItem *c) { return c->property("t").toReal() == 0.0; }), kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
        QVERIFY2(std::abs(contentX(row) - before) < 1, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(contentX(row))));
    }

    // Sideways scrolls over a row move the row and not the page: a horizontal wheel's notch, a
    // trackpad's swipe (pixels, with the angle the platform adds), and Shift with the wheel.
    // Towards the row's end (leftwards in this right-to-left row) and back.
    void sidewaysWheelScrollsTheRow_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("turns");
        QTest::newRow("horizontal wheel") << QPoint(120, 0) << QPoint() << false << 2;
        QTest::newRow("trackpad swipe") << QPoint(48, 0) << QPoint(40, 0) << false << 8;
        QTest::newRow("shift and wheel down") << QPoint(0, -120) << QPoint() << true << 2;
    }
    void sidewaysWheelScrollsTheRow()
    {
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(bool, shift);
        QFETCH(int, turns);
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QQuickItem *row = rowInView();
        QVERIFY(row);
        const qreal pageAt = contentY(page());
        const qreal start = contentX(row);
        const QPoint over = overRow(row);
        for (int i = 0; i < turns; ++i)
            sendWheel(window(), over, angle, pixels, modifiers);
        QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
        const qreal along = contentX(row);
        QVERIFY2(along < start - 100, qPrintable(QStringLiteral("%1 -> %2").arg(start).arg(along)));
        QCOMPARE(contentY(page()), pageAt);

        // The other way, back to the start.
        for (int i = 0; i < turns + 2; ++i)
            sendWheel(window(), over, -angle, -pixels, modifiers);
        QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
        QVERIFY2(std::abs(contentX(row) - start) < 1, qPrintable(QStringLiteral("%1 -> %2").arg(start).arg(contentX(row))));
        QCOMPARE(contentY(page()), pageAt);
    }

    // A plain wheel over a row (poster, continue watching, actors) scrolls the page and leaves
    // the row.
    void verticalWheelScrollsThePage_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("poster row") << QStringLiteral("homePosterRow");
        QTest::newRow("continue watching") << QStringLiteral("homeCwList");
        QTest::newRow("actors") << QStringLiteral("homeActorsList");
    }
    void verticalWheelScrollsThePage()
    {
        QFETCH(QString, list);
        QQuickItem *row = rowInView(list);
        QVERIFY2(row, qPrintable(list));
        const qreal start = contentX(row);
        const qreal pageAt = contentY(page());
        // Down, or up where the page has no room below (the rows near its end).
        const bool roomBelow = pageAt + page()->height() < page()->property("contentHeight").toReal() - 200;
        sendWheel(window(), overRow(row), QPoint(0, roomBelow ? -120 : 120));
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(contentY(page()) - pageAt) > 20, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->property("moving").toBool(), kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
        QCOMPARE(contentX(row), start);
    }

    // The card widened under the pointer while the wheel scrolls the row: the row goes where
    // the wheel takes it, the card now under the pointer widens and the one that left it
    // shrinks, and once the pointer leaves the row stays there (no glide back to where the
    // first card held it).
    void widenedCardFollowsTheWheel()
    {
        QQuickItem *row = rowInView();
        QVERIFY(row);
        QPoint over;
        QQuickItem *first = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(widenNear(row, 860, &over, &first), kSettleMs);
        const qreal held = contentX(row);

        for (int i = 0; i < 3; ++i)
            sendWheel(window(), over, QPoint(120, 0));
        QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
        const qreal scrolled = contentX(row);
        QVERIFY2(scrolled < held - 150, qPrintable(QStringLiteral("%1 -> %2").arg(held).arg(scrolled)));
        QTRY_VERIFY_WITH_TIMEOUT(first->property("t").toReal() == 0.0 || cardAt(row, over) == first, kSettleMs);
        QQuickItem *now = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((now = cardAt(row, over)) && now->property("t").toReal() > 0.99, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
        QVERIFY2(std::abs(contentX(row) - scrolled) < 1, qPrintable(QStringLiteral("%1 -> %2").arg(scrolled).arg(contentX(row))));

        QTest::mouseMove(window(), QPoint(640, 5));
        QTRY_COMPARE_WITH_TIMEOUT(now->property("t").toReal(), 0.0, kSettleMs);
        QTRY_VERIFY_WITH_TIMEOUT(atRest(row), kSettleMs);
        QVERIFY2(std::abs(contentX(row) - scrolled) < 1, qPrintable(QStringLiteral("%1 -> %2").arg(scrolled).arg(contentX(row))));
    }
};

QTEST_MAIN(TestHomeRowScrolling)
#include "test_home_row_scrolling.moc"
