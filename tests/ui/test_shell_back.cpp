// Going back by Escape and the mouse buttons: the order popup, interceptor, root navigator,
// navigation model; the file-dialog guard; the watch-party room; the player's own Escape.
#include "services/watch_party_provider.h"
#include "presentation/navigation/back_handling.h"
#include "presentation/navigation/hardware_keyboard.h"
#include "presentation/navigation/navigation_provider.h"
#include "test_support.h"

#include <QCoroSignal>
#include <QJSEngine>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace nivra::test;

namespace {

// With repeat set, the event reports isAutoRepeat(), as when the key is held down; by default it
// is a single fresh press.
QKeyEvent escPress(bool repeat = false)
{
    return QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
}

// An item on the root navigator that closes itself when asked, as a sheet does.
struct RootItem
{
    // Its address is the key under which the entry is added to the root navigator and removed
    // again; nothing else uses it.
    QObject object;
    bool closed = false;
    // True adds the entry as a popup (a sheet), false as a full screen. The close callback holds
    // this, so the item must stay at its address while registered. Closing sets the flag and takes
    // the entry out in the same call, so tests can check closed right after a back action.
    RootItem(bool popup)
    {
        RootNavigator::instance()->add(&object, popup, [this] {
            closed = true;
            RootNavigator::instance()->remove(&object);
        });
    }
    // Runs even when the callback has already removed the entry, so removing an absent object has
    // to be harmless. Without it, an item that was never closed would leave a callback pointing at
    // a dead object.
    ~RootItem() { RootNavigator::instance()->remove(&object); }
};

// Resolves when told to, or fails with an error.
class Dialog : public QObject
{
    Q_OBJECT
public:
    // A QCoro task starts running when called and stops at the co_await, so it is already
    // listening when the call returns. finish() must come after result(), or the signal is missed
    // and the task never ends.
    QCoro::Task<int> result()
    {
        co_await qCoro(this, &Dialog::finished);
        if (m_fail)
            throw std::runtime_error("dialog failed");
        co_return 7;
    }
    void finish(bool fail)
    {
        // Set before the signal, because the resumed coroutine reads it to choose between throwing
        // and returning 7.
        m_fail = fail;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();

private:
    bool m_fail = false;
};

} // namespace

// Each test builds its own NavigationProvider, but the root navigator, the interceptor registry
// and the file guard are shared by the whole process, so what one test leaves there would reach
// the next.
class TestShellBack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row. It empties the root navigator,
    // then checks the counts, so a handler or guard left behind is reported against the test that
    // leaked it.
    void cleanup()
    {
        while (RootNavigator::instance()->pop()) {
        }
        QCOMPARE(BackActionInterceptor::count(), 0);
        QCOMPARE(FilePickGuard::count(), 0);
    }

    // Handlers are keyed by address, so plain local ints serve as keys. The second registration
    // under k1 is dropped, not swapped in: the log later shows "old" and never "dup".
    void interceptorRegistry()
    {
        QStringList asked;
        int k1 = 0, k2 = 0, k3 = 0;
        BackActionInterceptor::registerHandler(&k1, [&] { asked << "old"; return false; });
        BackActionInterceptor::registerHandler(&k1, [&] { asked << "dup"; return true; });
        QCOMPARE(BackActionInterceptor::count(), 1); // the same handler registers once
        BackActionInterceptor::registerHandler(&k2, [&]() -> bool {
            asked << "throws";
            throw std::runtime_error("broken");
        });
        BackActionInterceptor::registerHandler(&k3, [&] {
            asked << "new";
            // Unregistering during the search does not disturb it: it runs on a copy.
            BackActionInterceptor::unregisterHandler(&k1);
            return false;
        });
        // Asked newest first: k3 removes k1 and declines, k2 throws, which counts as declining,
        // and k1 is still asked from the copy. Nobody handled it, so the result is false, and the
        // count falls from 3 to 2.
        QVERIFY(!BackActionInterceptor::consume());
        QCOMPARE(asked, (QStringList{"new", "throws", "old"}));
        QCOMPARE(BackActionInterceptor::count(), 2);
        BackActionInterceptor::unregisterHandler(&k2);
        BackActionInterceptor::unregisterHandler(&k3);
        // Removing a key that is already gone must do nothing.
        BackActionInterceptor::unregisterHandler(&k3);
        QVERIFY(!BackActionInterceptor::consume());
    }

    // The first handler to return true ends the search: k2 is newer and accepts, so k1 is not
    // asked and oldAsked stays 0.
    void newestHandlerWins()
    {
        int k1 = 0, k2 = 0;
        int oldAsked = 0;
        BackActionInterceptor::registerHandler(&k1, [&] { ++oldAsked; return true; });
        BackActionInterceptor::registerHandler(&k2, [] { return true; });
        QVERIFY(BackActionInterceptor::consume());
        QCOMPARE(oldAsked, 0);
        BackActionInterceptor::unregisterHandler(&k1);
        BackActionInterceptor::unregisterHandler(&k2);
    }

    // The guard has to be released whether the dialog returns a value or throws, so the whole test
    // runs once for each.
    void fileDialogGuard_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("value") << false;
        QTest::newRow("failure") << true;
    }

    void fileDialogGuard()
    {
        QFETCH(bool, fails);
        NavigationProvider nav;
        nav.push(QStringLiteral("/movie"));
        Dialog first, second;
        bool firstDone = false, secondDone = false;
        // The lambda captures nothing: its pointers are parameters, which are copied into the
        // coroutine frame. The catch lets done be set after a failure too, so the waits below work
        // for both rows.
        auto run = [](Dialog *d, bool *done) -> QCoro::Task<> {
            try {
                const int v = co_await FilePickGuard::run(d->result());
                Q_UNUSED(v)
            } catch (const std::exception &) {
            }
            *done = true;
        };
        // Both tasks run up to their first wait at once, so two guards are counted before either
        // dialog finishes.
        auto a = run(&first, &firstDone);
        auto b = run(&second, &secondDone);
        QCOMPARE(FilePickGuard::count(), 2);
        QCOMPARE(BackActionInterceptor::count(), 1); // one guard handler however many dialogs

        const QKeyEvent esc = escPress();
        // Returns true though no route is popped: the guard's handler consumes the key, so it
        // counts as handled.
        QVERIFY(BackHandling::handleGlobalEsc(esc, &nav));
        BackHandling::handleMouseBack(&nav, nullptr);
        QCOMPARE(nav.depth(), 1); // swallowed

        first.finish(fails);
        QTRY_VERIFY(firstDone);
        QCOMPARE(FilePickGuard::count(), 1);
        BackHandling::handleMouseBack(&nav, nullptr);
        QCOMPARE(nav.depth(), 1); // still guarded by the second dialog

        second.finish(fails);
        QTRY_VERIFY(secondDone);
        QCOMPARE(FilePickGuard::count(), 0);
        QCOMPARE(BackActionInterceptor::count(), 0);
        // The same event that was swallowed before now reaches the navigation model and takes the
        // depth from 1 to 0.
        QVERIFY(BackHandling::handleGlobalEsc(esc, &nav));
        QCOMPARE(nav.depth(), 0);
    }

    void guardPassesValueAndFailureOn()
    {
        Dialog d;
        int value = 0;
        // The captures live in the lambda object, not in the coroutine frame, so run must outlive
        // the task; calling a temporary lambda here would leave dangling references.
        auto run = [&]() -> QCoro::Task<> { value = co_await FilePickGuard::run(d.result()); };
        auto t = run();
        d.finish(false);
        QTRY_COMPARE(value, 7);

        Dialog e;
        bool threw = false;
        auto run2 = [&]() -> QCoro::Task<> {
            try {
                co_await FilePickGuard::run(e.result());
            } catch (const std::runtime_error &) {
                // Catching std::runtime_error, not just std::exception, shows that the guard
                // passes the original error type on.
                threw = true;
            }
        };
        auto t2 = run2();
        e.finish(true);
        QTRY_VERIFY(threw);
        QCOMPARE(FilePickGuard::count(), 0);
    }

    // One layer of each kind is set up at the start, and each Escape may remove just one. The
    // checks after each press show that the layers below were not touched.
    void escapeOrder()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/movie"));
        RootItem screen(false);
        int key = 0;
        bool interceptorOn = true;
        int intercepted = 0;
        // Stays registered throughout; switching it to return false shows that a declining handler
        // lets Escape go on to the next layer.
        BackActionInterceptor::registerHandler(&key, [&] {
            if (!interceptorOn)
                return false;
            ++intercepted;
            return true;
        });
        RootItem sheet(true);
        const QKeyEvent esc = escPress();

        QVERIFY(RootNavigator::instance()->hasPopupOnTop());
        QVERIFY(BackHandling::handleGlobalEsc(esc, &nav)); // 1. the sheet
        QVERIFY(sheet.closed);
        QCOMPARE(intercepted, 0);
        QVERIFY(!screen.closed);

        QVERIFY(BackHandling::handleGlobalEsc(esc, &nav)); // 2. the interceptor
        QCOMPARE(intercepted, 1);
        QVERIFY(!screen.closed);
        QCOMPARE(nav.depth(), 1);

        interceptorOn = false;
        QVERIFY(BackHandling::handleGlobalEsc(esc, &nav)); // 3. the root-level screen
        QVERIFY(screen.closed);
        QCOMPARE(nav.depth(), 1);

        QVERIFY(BackHandling::handleGlobalEsc(esc, &nav)); // 4. the pushed route
        QCOMPARE(nav.depth(), 0);
        nav.jumpToTab(3);
        QVERIFY(!BackHandling::handleGlobalEsc(esc, &nav)); // nothing left: not handled
        QCOMPARE(nav.currentIndex(), 3); // Escape never changes the tab
        BackActionInterceptor::unregisterHandler(&key);
    }

    // If repeats counted, holding Escape would run back through several pages; if releases
    // counted, one tap would go back twice. The depth stays at 1 after all three events.
    void escapeIgnoresOtherKeysRepeatsAndReleases()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/movie"));
        QVERIFY(!BackHandling::handleGlobalEsc(escPress(true), &nav));
        QVERIFY(!BackHandling::handleGlobalEsc(QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier), &nav));
        QVERIFY(!BackHandling::handleGlobalEsc(QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier), &nav));
        QCOMPARE(nav.depth(), 1);
    }

    void escapeLeavesThePlayerAlone()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/movie"));
        nav.push(QStringLiteral("/player"), QVariantMap());
        // With nothing over the player, Escape is the player's own.
        QVERIFY(!BackHandling::handleGlobalEsc(escPress(), &nav));
        QCOMPARE(nav.depth(), 2);
        // A sheet over the player: the player lets its keys through, so the shell closes the
        // sheet, and only the sheet.
        {
            RootItem sheet(true);
            QVERIFY(BackHandling::handleGlobalEsc(escPress(), &nav));
            QVERIFY(sheet.closed);
            QCOMPARE(nav.depth(), 2);
        }
        QVERIFY(!BackHandling::handleGlobalEsc(escPress(), &nav));
        // The mouse back button still goes back over the player.
        RootItem sheet(true);
        BackHandling::handleMouseBack(&nav, nullptr);
        QVERIFY(sheet.closed);
        // The first click was spent on the sheet; this one pops the player, leaving /movie on top.
        BackHandling::handleMouseBack(&nav, nullptr);
        QCOMPARE(nav.pushedRoute().value_or(QString()), QStringLiteral("/movie"));
    }

    // In a room the click is dropped before even the sheet is considered, so both the sheet and
    // the route stay.
    void mouseBackInsideRoomDoesNothing()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/movie"));
        WatchPartyProvider party;
        party.setInRoomForTests(true);
        RootItem sheet(true);
        BackHandling::handleMouseBack(&nav, &party);
        QVERIFY(!sheet.closed);
        QCOMPARE(nav.depth(), 1);
        // Escape still works in a room.
        QVERIFY(BackHandling::handleGlobalEsc(escPress(), &nav));
        QVERIFY(sheet.closed);
    }

    void mouseBackWithNothingToPopGoesHome()
    {
        NavigationProvider nav;
        nav.jumpToTab(3);
        // Created after the jump to tab 3, so it counts only the changes made by the mouse clicks.
        QSignalSpy changed(&nav, &NavigationProvider::changed);
        BackHandling::handleMouseBack(&nav, nullptr);
        QCOMPARE(nav.currentIndex(), 0);
        QCOMPARE(changed.count(), 1);
        BackHandling::handleMouseBack(&nav, nullptr); // on the home tab: nothing
        QCOMPARE(changed.count(), 1);
    }

    // Two clicks back take off /c and then /b; forward restores them in the opposite order, /b
    // first.
    void mouseBackAndForwardReplay()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/a"));
        nav.push(QStringLiteral("/b"));
        nav.push(QStringLiteral("/c"));
        BackHandling::handleMouseBack(&nav, nullptr);
        BackHandling::handleMouseBack(&nav, nullptr);
        QCOMPARE(nav.routeStack(), QStringList{"/a"});
        BackHandling::handleMouseForward(&nav);
        QCOMPARE(nav.routeStack(), (QStringList{"/a", "/b"}));
        BackHandling::handleMouseForward(&nav);
        QCOMPARE(nav.routeStack(), (QStringList{"/a", "/b", "/c"}));
    }

    void mouseForwardClosesPopupThenReplaysThenPopsRootScreen()
    {
        NavigationProvider nav;
        nav.push(QStringLiteral("/a"));
        // Popping /a is what gives the forward button something to replay.
        QVERIFY(nav.pop());
        RootItem screen(false);
        RootItem sheet(true);
        BackHandling::handleMouseForward(&nav);
        QVERIFY(sheet.closed);
        // Still no route, so the first click closed the sheet and did not replay /a as well.
        QVERIFY(!nav.canPop());
        BackHandling::handleMouseForward(&nav);
        QCOMPARE(nav.routeStack(), QStringList{"/a"});
        QVERIFY(!screen.closed);
        BackHandling::handleMouseForward(&nav); // nothing to replay
        QVERIFY(screen.closed);
    }

    void rootNavigatorOrder()
    {
        RootNavigator *root = RootNavigator::instance();
        QVERIFY(!root->canPop());
        QVERIFY(!root->hasPopupOnTop());
        {
            RootItem sheet(true);
            RootItem screen(false);
            QCOMPARE(root->depth(), 2);
            // Only the top entry counts: the sheet below the screen is a popup but does not make
            // this true.
            QVERIFY(!root->hasPopupOnTop()); // a full screen on top
            QVERIFY(root->pop());
            QVERIFY(screen.closed && !sheet.closed);
            QVERIFY(root->hasPopupOnTop());
        }
        QCOMPARE(root->depth(), 0); // destroyed entries leave
        QVERIFY(!root->pop());
    }

    void scriptHandlers()
    {
        // Declared first so that it is destroyed last, after the facade and the function values
        // that belong to it.
        QJSEngine js;
        BackActionInterceptorQml facade;
        const QJSValue yes = js.evaluate(QStringLiteral("(function () { return true; })"));
        const QJSValue throws = js.evaluate(QStringLiteral("(function () { throw new Error('x'); })"));
        facade.registerHandler(yes);
        facade.registerHandler(yes);
        QCOMPARE(BackActionInterceptor::count(), 1);
        facade.registerHandler(throws);
        QVERIFY(facade.consume()); // the throwing one is newest and counts as not handling
        facade.unregisterHandler(yes);
        QVERIFY(!facade.consume());
        facade.unregisterHandler(throws);
        QCOMPARE(BackActionInterceptor::count(), 0);
    }

    // dispatch() returns true if some handler did: a accepts and b declines, giving true; with a
    // removed, b alone gives false. Both lambdas refer to locals, so they must be removed before
    // the test returns.
    void keyHandlersAllSeeTheEvent()
    {
        HardwareKeyboard *kb = HardwareKeyboard::instance();
        int a = 0, b = 0, seenA = 0, seenB = 0;
        kb->addHandler(&a, [&](const QKeyEvent &) { ++seenA; return true; });
        kb->addHandler(&b, [&](const QKeyEvent &) { ++seenB; return false; });
        QVERIFY(kb->dispatch(escPress()));
        QCOMPARE(seenA, 1);
        QCOMPARE(seenB, 1); // a handler that handled it does not hide it from the others
        kb->removeHandler(&a);
        QVERIFY(!kb->dispatch(escPress()));
        kb->removeHandler(&b);
        QCOMPARE(kb->count(), 0);
    }
};

// Supplies main() with an application object, whose event loop the QTRY checks need to run while
// they wait.
QTEST_MAIN(TestShellBack)
#include "test_shell_back.moc"
